// The default park's services: each is found with its references, the turnstile opens built and
// the others wait to be bought, and their assets hold what the upgrade window will read.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/data/AssetRegistry.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneManager.h"
#include "park/GameContent.h"
#include "park/ServiceCraftItem.h"
#include "park/ServiceRefsProvider.h"
#include "park/SublevelHelper.h"
#include "support/DefaultPark.h"
#include "world/AbstractUnit.h"

using namespace engine;
using namespace game;

// Loads the default park and checks each service object against a table of expected type and
// starting level, following its references from the craft item through its data asset to the refs
// provider, unit place and service handle. The starting level drives several expectations at once:
// it decides the queue length, whether the level 0 object is shown and whether a price is
// displayed. A second test then uses the turnstile to hire staff and to finish an assembly. Both
// end by checking the captured log, so a problem that is only logged fails them too.
TEST(ContentServices, TheParkOpensWithItsFourServicesWired) {
    testsupport::DefaultPark defaultPark;
    ASSERT_TRUE(defaultPark.Load("Park", 10));
    Engine& engine = defaultPark.engine;
    LogCapture& log = defaultPark.log;
    Scene& park = *engine.GetActiveScene();

    const struct {
        const char* name;
        ResourceType type;
        int level;
    } services[] = {
        {"Turnstile", ResourceType::Turnstile, 1},
        {"Cashier", ResourceType::CustomerOrderPlace, 0},
        {"IceCreamKiosk", ResourceType::IceCreamKiosk, 0},
        {"CupAttraction", ResourceType::CupAttraction, 0},
    };
    for (const auto& s : services) {
        GameObject* go = park.FindByPath(std::string("World/") + s.name);
        ASSERT_NE(go, nullptr) << s.name;
        auto* service = go->GetComponent<ServiceCraftItem>();
        ASSERT_NE(service, nullptr) << s.name;
        EXPECT_EQ(service->GetID(), s.name);
        EXPECT_EQ(service->level, s.level) << s.name;
        ASSERT_NE(service->SOData, nullptr) << s.name;
        EXPECT_EQ(service->SOData->craftItemType, s.type) << s.name;
        EXPECT_TRUE(service->SOData->GetValueByTag<std::string>("Name").has_value()) << s.name;
        // The sublevel list has one entry per level, so its size is the number of level children
        // the scene must supply. A longer list would let a service reach a level that has no
        // object.
        EXPECT_EQ(service->GetLevelsCount(), static_cast<int>(service->SOData->sublevelsCountInLevel.size()))
            << s.name << ": a level child for every level the sublevels reach";
        ServiceRefsProvider* refs = service->GetProvider();
        ASSERT_NE(refs, nullptr) << s.name;
        // An unbought service at level 0 has no queue places yet; the turnstile at level 1 starts
        // with one.
        EXPECT_EQ(refs->unitPlace->GetQueueLength(), s.level) << s.name;
        EXPECT_EQ(refs->unitPlace->type, s.type) << s.name;
        EXPECT_TRUE(refs->goodsManager) << s.name;
        EXPECT_TRUE(refs->startServiceHandle) << s.name;
        // The handle has to lead back to the same provider, not merely to some provider.
        EXPECT_EQ(refs->startServiceHandle->GetServiceRefsProvider(), refs) << s.name;
        EXPECT_EQ(service->GetLevelTransform(0)->GetGameObject().ActiveSelf(), s.level == 0) << s.name;
        if (s.level == 0) {
            // The price is shown without its fraction, as the cast to int drops it. Built services
            // are left out, since they have no price to show.
            EXPECT_EQ(service->priceTextActive->text,
                      "<sprite index=0>" + std::to_string(static_cast<int>(service->SOData->purchasePrice)))
                << s.name;
        }
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 0u)
        << (log.Messages(LogLevel::Error).empty() ? "" : log.Messages(LogLevel::Error)[0]);
}

TEST(ContentServices, AServiceHiresFromTheParksTemplate) {
    testsupport::DefaultPark defaultPark;
    ASSERT_TRUE(defaultPark.Load("Park", 10));
    Engine& engine = defaultPark.engine;
    LogCapture& log = defaultPark.log;
    log.Clear();  // the start-up's own lines
    auto* turnstile =
        engine.GetActiveScene()->FindByPath("World/Turnstile")->GetComponent<ServiceCraftItem>();
    Ref<AbstractUnit> staff = turnstile->CreateEmployyer();
    ASSERT_TRUE(staff);
    EXPECT_TRUE(staff->isNeedSave);
    // Hired staff are placed below the common characters folder, not below the service that hired
    // them.
    EXPECT_EQ(staff->GetTransform().GetParent()->GetGameObject().name, "CharactersFolder");
    // The turnstile starts at level 1, so finishing an assembly takes it to level 2, and the
    // particles are expected below that level's object.
    turnstile->AssemblingComplete();
    engine.Tick(0.02);
    EXPECT_NE(engine.GetActiveScene()->FindByPath("World/Turnstile/Level 2/NewLevelParticles"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error) + log.Count(LogLevel::Warning), 0u)
        << (log.Entries().empty() ? "" : log.Entries().back().message);
}
