#include "enemies/enemy.h"
#include "enemies/hostage.h"
#include "enemies/insectscript.h"
#include "enemies/rigidbodyactivate.h"
#include "enemies/scaledown.h"
#include "flow/game_types.h"
#include "flow/vocabulary.h"
#include "platform/rigidbody.h"
#include "platform/type_registry.h"

namespace game {

namespace {
void registerEnemy(platform::TypeRegistry& r) {
  r.add<Enemy>("Enemy").field("happyangry", &Enemy::happyangry).minSize(2);
  r.add<Enemy>("Enemy").field("dieskeleton", &Enemy::dieskeleton);
  r.add<Enemy>("Enemy").field("debrivfx", &Enemy::debrivfx);
  r.add<Enemy>("Enemy").field("Zoneeated", &Enemy::Zoneeated).optional().size(kBodyZoneCount);
  r.add<Enemy>("Enemy").field("Killed", &Enemy::Killed).optional();
  r.add<Enemy>("Enemy").field("Enemyspeed", &Enemy::Enemyspeed).positive();
  r.add<Enemy>("Enemy").field("Bodyinsect", &Enemy::Bodyinsect).size(kBodyZoneCount);
  r.add<Enemy>("Enemy").field("Faceexpresion", &Enemy::Faceexpresion);
  r.add<Enemy>("Enemy")
      .method("happyangryfunction", &Enemy::happyangryfunction)
      .method("activemfx", &Enemy::activemfx)
      .method("run", &Enemy::run)
      .method("checkifisdieinvok", &Enemy::checkifisdieinvok);
}
}  // namespace

void registerEnemiesTypes() {
  platform::TypeRegistry& r = platform::TypeRegistry::global();
  registerEnemy(r);
  r.add<Insectscript>("Insectscript").field("hitForce", &Insectscript::hitForce);
  r.add<Hostage>("Hostage").field("Insecteffect", &Hostage::Insecteffect);
  // The prop is released through the rigid body on its own object.
  r.add<Rigidbodyactivate>("Rigidbodyactivate")
      .check([](const Rigidbodyactivate& prop, platform::LoadContext& ctx) {
        if (prop.gameObject().getComponent<platform::Rigidbody>() == nullptr) {
          ctx.problem("expected a Rigidbody on the same object, found none");
        }
      });
  r.add<Scaledown>("Scaledown").field("Timescaledown", &Scaledown::Timescaledown).atLeast(0);
  r.add<Scaledown>("Scaledown").method("scaledownn", &Scaledown::scaledownn);
}

}  // namespace game
