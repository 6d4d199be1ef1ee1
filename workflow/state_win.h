// What the running workflows remember between their steps.
#pragma once

#include "app/form1_win.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

struct WorkflowState {
    WorkflowState() = default;
    WorkflowState(const WorkflowState&) = delete;
    WorkflowState& operator=(const WorkflowState&) = delete;
    ~WorkflowState();

    // Tools this window started and that may still run: name and process.
    std::vector<std::pair<std::wstring, HANDLE>> launched;
    // The last process snapshot taken while waiting, and whether it found
    // the watched tool.
    ULONGLONG lastSnapshot = 0;
    bool lastFound = false;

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
