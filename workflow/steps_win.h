// The work of each workflow step once the tool it waited for has ended.
#pragma once

#include "app/form1_win.h"

namespace steps {

// The build (T1 to T5).
void MakePack(Form1& form);
void MakeRemove(Form1& form);
void MakeImport(Form1& form);
void MakeFinish(Form1& form);
void MakeDone(Form1& form);
void MakeTimedOut(Form1& form);

// The view's export (T6).
void ViewExported(Form1& form);
void ViewTimedOut(Form1& form);

// The overlay (T7, T8).
void OverlayPack(Form1& form);
void OverlayDone(Form1& form);
void OverlayTimedOut(Form1& form);

// Shared wording.
inline constexpr wchar_t kToolTimedOut[] = L"A tool did not finish in time.";

}  // namespace steps
