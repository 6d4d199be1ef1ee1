// Placing the player's picture on the preview. After LOAD fitted a picture
// of another size to the slot, dragging in the preview moves it under the
// region, the wheel zooms around the pointer and a right-click offers the
// ways to fit it. The preview follows from a reduced copy while the player
// places (placed_preview_win.h); the full-size picture is made from the
// original file and stored under the slot's picture name when the drag
// ends, a menu choice is made or the wheel has rested, and the placement is
// kept in the settings per slot, with the original's path, so that the
// picture can still be placed after a restart while the original is there.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/placed_preview_win.h"
#include "app/placement_record.h"
#include "catalogue/catalogue.h"
#include "util/scoped_win.h"

struct Form1;

struct PlacingState {
    // The slot whose stored picture the preview shows, and the placement
    // that picture was made with: none for a picture taken as it was.
    catalogue::Selection slot;
    std::optional<placement_record::Record> stored;
    // Whether the original is still the file the stored picture was made
    // from: looked at when the player first places, not at start-up.
    enum class Original : std::uint8_t { Unchecked, There, Gone };
    Original original = Original::Unchecked;
    // What the preview shows; ahead of `stored` while the player places.
    fit::Placement shown;
    fit::Size picture;  // the original's upright size, read with the reduced copy
    placed_preview::Reduced reduced;
    SIZE reducedFor{};  // the box size the reduced copy was made for
    std::vector<std::uint8_t> work;
    // A drag: where it started, and the placement then.
    bool dragging = false;
    POINT pressedAt{};
    fit::Placement atPress;
    bool storePending = false;  // a zoom shown but not stored yet
    bool hintShown = false;
    scoped::Font hintFont;  // the status line's while it shows how to place
};

namespace placing {

// LOAD stored the picture at `path` for the selected slot: `fitted` when it
// was of another size and fitted, which makes it placeable.
void Taken(Form1& form, const std::wstring& path, bool fitted);
// At start-up, once the selected slot's stored picture is previewed: only
// reads the slot's stored placement.
void Restore(Form1& form);
// The preview box's mouse messages; true when the placing took one, its
// result in `result`.
bool OnPreviewMessage(Form1& form, HWND box, UINT m, WPARAM w, LPARAM l, LRESULT& result);
// The wheel's timer: the zoom is stored once the wheel has rested.
void OnStoreTimer(Form1& form);
// Makes the reduced copy for a picture LOAD has just placed.
void OnReduceTimer(Form1& form);
// Stores a zoom not stored yet, before anything reads the stored picture or
// the slot changes.
void Flush(Form1& form);

}  // namespace placing
