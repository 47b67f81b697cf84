// The runner's components as the scene loader knows them: fields, methods called by name, checks.
#include "enemies/enemy.h"
#include "flow/game_types.h"
#include "platform/type_registry.h"
#include "runner/dopathmmanager.h"
#include "runner/gameevent.h"
#include "runner/player.h"

namespace game {

void registerRunnerTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  platform::TypeRegistry& r = platform::TypeRegistry::global();

  r.add<Player>("Player").field("Insects", &Player::Insects);

  r.add<Gameevent>("Gameevent").field("Action", &Gameevent::Action);
  r.add<Gameevent>("Gameevent").field("Allenemy", &Gameevent::Allenemy);
  r.add<Gameevent>("Gameevent").field("Haveenemy", &Gameevent::Haveenemy);
  r.add<Gameevent>("Gameevent")
      .method("continueruning", &Gameevent::continueruning)
      .method("playercontinuerun", &Gameevent::playercontinuerun)
      .check([](const Gameevent& zone, platform::LoadContext& ctx) {
        // A stop sends every listed object chasing, so each one must be an enemy.
        for (std::size_t i = 0; i < zone.Allenemy.size(); ++i) {
          const platform::GameObject* o = zone.Allenemy[i].get();
          if (o != nullptr && o->getComponent<Enemy>() == nullptr) {
            ctx.pushPath("\"Allenemy\"");
            ctx.pushPath("[" + std::to_string(i) + "]");
            ctx.problem("refers to \"" + o->id() + "\", which has no Enemy");
            ctx.popPath();
            ctx.popPath();
          }
        }
      });

  // The curve field is called "type", so scene files name this component with "component".
  r.add<Dopathmmanager>("Dopathmmanager").field("type", &Dopathmmanager::type);
  r.add<Dopathmmanager>("Dopathmmanager").field("delaying", &Dopathmmanager::delaying);
  r.add<Dopathmmanager>("Dopathmmanager").field("path", &Dopathmmanager::path).minSize(1);
  r.add<Dopathmmanager>("Dopathmmanager")
      .method("antwalk", &Dopathmmanager::antwalk)
      .method("Killmove", &Dopathmmanager::Killmove)
      .check([](const Dopathmmanager& walker, platform::LoadContext& ctx) {
        // A lap starts where the walker stands, so the path itself is the groups of three
        // (waypoint, incoming control, outgoing control) that a Bezier lap is made of.
        if (walker.type == platform::PathType::CubicBezier && walker.path.size() % 3 != 0) {
          ctx.pushPath("\"path\"");
          ctx.problem(
              "a CubicBezier path needs a multiple of 3 entries (waypoint, incoming "
              "control point, outgoing control point), got " +
              std::to_string(walker.path.size()));
          ctx.popPath();
        }
      });
}

}  // namespace game
