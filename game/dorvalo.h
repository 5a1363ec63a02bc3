// Dorvalo, the door-prize game.
#pragma once

namespace dorvalo {

// Plays one game; returns the result of the final key wait.
int playGame();

}  // namespace dorvalo
