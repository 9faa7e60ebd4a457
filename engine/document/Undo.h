// One step of a document's undo history and the history list's entries.
#pragma once

#include "engine/core/Services.h"

#include <cstdint>
#include <string>

namespace engine {

// Kinds that bracket a group of steps; kind 0 is a step that names no operation.
constexpr int kUndoGroupOpen = 10;
constexpr int kUndoGroupClose = 11;

struct UndoRecord {
    UndoApply apply = nullptr;
    UndoFree free = nullptr;
    void* data = nullptr;
    std::int32_t extra = 0;
    std::string description;
    std::int32_t stamp = 0; // seconds since 1970
    std::int32_t plain = 0; // self-contained, never listed in the history
    std::int32_t kind = 0;
    // Which change of its document this step is, counted from 1; 0 for a step that changes
    // nothing the file keeps. The document compares it with the one standing at its last save.
    std::uint64_t serial = 0;

    std::string GetDescription() const { return description; }
};

// One line of the history list: the text shown and the record it undoes to.
struct HistoryEntry {
    std::string text;
    UndoRecord* record = nullptr;
};

// What a menu item shows: whether it is enabled and its text.
struct CommandState {
    bool enabled = false;
    std::string text;
};

} // namespace engine
