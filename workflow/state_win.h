// What the running workflows remember between their steps.
#pragma once

#include "app/form1_win.h"

#include <array>
#include <string>

struct WorkflowState {
    // When each step timer's wait began, for the wait limit.
    std::array<ULONGLONG, 8> stepSince{};
    // The build: the archive it replaces, kept until the product is checked.
    std::wstring installed;       // game root + Path + stem + ".big"
    std::wstring previous;        // copy of the archive that was there, if any
    bool hadArchive = false;
    std::string stem;             // the stem in the archive's own (ANSI) names
    uint32_t width = 0, height = 0;
};

WorkflowState& Workflows(Form1& form);
