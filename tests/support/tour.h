// A tour of the whole game, played headless through the real frame loop with
// scripted input: the title with its records page and options, stage 1 from
// READY through the train, a pounce, a flying ghost, the power mode, the door
// and the walk-in into stage 2 with a pause, a game that misses every life to
// GAME OVER, a time-out through the results, and a random-mode stage.
//
// The tour stops at named moments and hands each to the caller, who may look
// at the screen then (golden pictures, the contact sheet) or simply let the
// tour run to see what it draws. Every run of the tour draws the same frames:
// the input is scripted and the clock is virtual.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/internal.h"

namespace tour {

// The moments, in the order the tour reaches them.
const std::vector<std::string>& Moments();

// What the caller gets at each moment: its name and the 512 x 288 logical
// screen as that frame drew it.
using MomentFn = std::function<void(const std::string& moment, const plat::Surface& screen)>;

// Plays the tour, calling at() at each moment. Returns the moments the tour
// failed to reach (empty when it reached them all).
std::vector<std::string> Play(const MomentFn& at);

}  // namespace tour
