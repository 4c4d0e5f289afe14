#pragma once
// The name the desktop games service gives the local player: the profile's nickname, or
// "Anonymous" when none was given (as the settings screen shows it). On a phone the name is the
// player's account's; on a desktop the game's own profile is the account.

namespace engine {
class Engine;
}

namespace whirlix {

// The name shown for a player who gave no nickname.
inline constexpr const char* NoNickName = "Anonymous";

// Makes the engine's local games service name its player after the profile of "/Global",
// read at each sign-in and score report. Does nothing when the engine's client is not the
// local service.
void UseNickNameForLocalPlayer(engine::Engine& engine);

}  // namespace whirlix
