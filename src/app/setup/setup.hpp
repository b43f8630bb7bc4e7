#pragma once
// Installs into an engine everything the game needs: the platform's services (physics,
// navigation, animation, audio, input, UI, camera rig, adverts, reachability) and every component
// kind of the engine and the game, so that scene files can name them; the level kinds come from
// the level files of the engine's assets folder (levels/, read into level_catalogue(engine)).
// Throws LoadError for a faulty level file, before anything is installed. The executable, the
// tests and the benchmarks all set an engine up through here.

namespace rl {

class Engine;

void install_game(Engine& engine);

}  // namespace rl
