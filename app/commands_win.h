// The main window's commands that hand their work to the workflows: MAKE,
// VIEW, RESTORE, FOLDER and Make Motelle, as the hidden buttons Command2 to
// Command5 ran them, and the overlay check box Check1.
#pragma once

#include "app/form1_state_win.h"

void Command2Click(Form1& form);
void Command3Click(Form1& form);
void Command4Click(Form1& form);
void Command5Click(Form1& form);
void MakeMotelleClick(Form1& form);
void Check1Click(Form1& form);
