// One copy at a time: the window and the command line hold the same name
// while they run, so neither starts while the other works on the game.
#pragma once

namespace single_instance {

inline constexpr wchar_t kRefusal[] = L"Already running !";

// True when no other copy runs; the name is then held until this process
// ends (the system lets it go then) or releases it.
bool Claim();

// Lets the name go, so that a copy started now to take over is not refused.
void Release();

}  // namespace single_instance
