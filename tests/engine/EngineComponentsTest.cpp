// Every engine component a content scene may name reads its fields from a scene file and works.
#include <gtest/gtest.h>

#include "engine/scene/Camera.h"
#include "engine/physics/Collider.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/navigation/NavMesh.h"
#include "engine/physics/Physics.h"
#include "engine/data/SceneReader.h"
#include "engine/input/TouchCamera.h"
#include "engine/ui/UI.h"

using namespace engine;

// Expected numbers and names below are copies of what the scene file holds, so the two have to be
// changed together.
TEST(EngineComponents, ReadFromASceneFileAndWorkTogether) {
    EngineSettings settings;
    settings.contentDir = PARK_TEST_FIXTURES;
    Engine engine(settings);
    // The reader is a service of the engine, so the engine is built first, and the settings are
    // filled in before that because its constructor takes them.
    Scene& scene = engine.AddScene(engine.GetService<SceneReader>().ReadScene("scenes/EngineComponents.json"));

    Camera* camera = Camera::Main();
    // Fatal on null, because the lines below go through the pointer.
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->orthographic);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 7);
    auto* drag = camera->GetComponent<CameraDragGesture>();
    ASSERT_NE(drag, nullptr);
    EXPECT_TRUE(drag->useBounds);
    EXPECT_EQ(drag->boundsMax, glm::vec2(5, 6));
    EXPECT_FLOAT_EQ(camera->GetComponent<CameraPinchGesture>()->maxZoom, 12);

    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition({1, 0, 1}, hit, 0.5f)) << "the surface built from the ground box";
    RaycastHit ray;
    // From y = 50 straight down for 100 units, the ray ends at y = -50. The mask 1 << 12 is 4096,
    // bit 12 alone. Fatal on a miss, since ray.transform is dereferenced next.
    ASSERT_TRUE(Physics::Raycast({3, 50, 3}, {0, -1, 0}, ray, 100, 1 << 12));
    EXPECT_EQ(ray.transform->GetGameObject().name, "Ground");

    auto* trigger = scene.FindByPath("Trigger")->GetComponent<SphereCollider>();
    EXPECT_TRUE(trigger->isTrigger);
    EXPECT_FLOAT_EQ(trigger->radius, 2);

    auto* image = scene.FindByPath("Bar")->GetComponent<Image>();
    EXPECT_EQ(image->imageType, Image::Type::Filled);
    EXPECT_FLOAT_EQ(image->fillAmount, 0.25f);
    EXPECT_EQ(scene.FindByPath("Bar")->GetComponent<Text>()->text, "25%");
}
