#include "platform/sprite.h"

#include "platform/type_registry.h"
#include "platform/world.h"

namespace platform {

void Texture::describeFields(StructBuilder<Texture>& b) {
  b.field("name", &Texture::name);
  b.field("file", &Texture::file);
  b.field("width", &Texture::width).positive();
  b.field("height", &Texture::height).positive();
}

Sprite Sprite::create(const Texture& texture, Vec2 rectPosition, Vec2 rectSize, Vec2 pivot,
                      float pixelsPerUnit) {
  Sprite s;
  s.texture = texture;
  s.rectPosition = rectPosition;
  s.rectSize = rectSize;
  s.pivot = pivot;
  s.pixelsPerUnit = pixelsPerUnit;
  return s;
}

void SpriteRenderer::setSprite(const Sprite& sprite) {
  sprite_ = sprite;
  hasSprite_ = true;
  world().recorder().record("sprite.set", gameObject().id(), [&] {
    return nlohmann::json{
        {"texture", sprite.texture.name},
        {"rect",
         {sprite.rectPosition.x, sprite.rectPosition.y, sprite.rectSize.x, sprite.rectSize.y}},
        {"pivot", {sprite.pivot.x, sprite.pivot.y}},
        {"pixelsPerUnit", sprite.pixelsPerUnit}};
  });
}

}  // namespace platform
