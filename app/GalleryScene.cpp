#include "app/GalleryScene.h"

#include "platform/scene/Template.h"
#include "platform/scene/World.h"

namespace wobble {

void RegisterGalleryScene() {
    World::Get().RegisterScene("gallery", [] { return Templates::Instantiate("Prefabs/Scenes/Gallery"); });
}

}  // namespace wobble
