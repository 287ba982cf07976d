// The dependency-injection container: bindings, lazy singletons, plain objects made with
// arguments, injection at scene load (installers first, before any Awake) and after a template
// is instantiated (before its Awake), missing bindings, and the container's life with its scene.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SceneTestComponents.h"
#include "engine/scene/Container.h"
#include "engine/scene/Installer.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneManager.h"

using namespace engine;

namespace {

// One journal for the whole process, written by installers, callbacks and Awake methods. Tests
// compare it as a list, so the order of the entries is checked along with their content.
std::vector<std::string>& Notes() {
    static std::vector<std::string> notes;
    return notes;
}
void Note(std::string s) { Notes().push_back(std::move(s)); }

// ---- plain classes ----------------------------------------------------------------------------

struct Clock {
    double now = 0;
};

// The constructor arguments come from the binding and the clock from injection, which follows
// construction, so clock is still null inside the constructor. The counter made is static and goes
// on across tests unless SetUp resets it.
struct Ledger {
    static inline int made = 0;
    Ledger(std::string n, int s) : name(std::move(n)), start(s) { ++made; }
    std::string name;
    int start;
    std::shared_ptr<Clock> clock;
    // Pairs a name with a member. The member's type decides which binding is looked up, and the
    // name is what error messages quote.
    static void Inject(Injections<Ledger>& i) { i("clock", &Ledger::clock); }
};

class DiService : public Component {};

// Declares no injected fields itself. Whoever asks for it gets an implementation whose own fields
// have been filled.
struct IGreeter {
    virtual ~IGreeter() = default;
    virtual std::string Greet() const = 0;
};

struct Greeter : IGreeter {
    Ref<DiService> service;
    static void Inject(Injections<Greeter>& i) { i("service", &Greeter::service); }
    // The answer shows whether injection reached the implementation: it stays "nobody" while the
    // Ref is empty or its object is gone.
    std::string Greet() const override { return service ? "hello from " + service->GetName() : "nobody"; }
};

// Made by the container with arguments, plus its injected fields.
struct Audit {
    Audit(std::string who, int level) : who(std::move(who)), level(level) {}
    std::string who;
    int level;
    std::shared_ptr<Clock> clock;
    Ref<DiService> service;
    static void Inject(Injections<Audit>& i) { i("clock", &Audit::clock)("service", &Audit::service); }
};

// Only DiExtraInstaller binds this, so asking for its binding tells whether that installer ran.
struct Marker {};

// ---- components -------------------------------------------------------------------------------

class DiConsumer : public Component {
public:
    // The three fields cover the three kinds of binding: an engine object held by a Ref that does
    // not own it, a shared singleton, and an interface.
    Ref<DiService> service;
    std::shared_ptr<Ledger> ledger;
    std::shared_ptr<IGreeter> greeter;
    static void Inject(Injections<DiConsumer>& i) {
        i("service", &DiConsumer::service)("ledger", &DiConsumer::ledger)("greeter", &DiConsumer::greeter);
    }
    std::string State() const {
        return fmt::format("service={} ledger={} greeter={}", static_cast<bool>(service), ledger != nullptr,
                           greeter != nullptr);
    }
    // Records what was filled at the moment of waking, so that a note with true values proves that
    // injection came first.
    void Awake() override { Note(GetName() + ".Awake " + State()); }
};

class DiDerived : public DiConsumer {
public:
    std::shared_ptr<Clock> clock;
    static void Inject(Injections<DiDerived>& i) {
        // A static Inject in a derived class hides the one in its base, so the base's fields have
        // to be asked for explicitly. Calling this first also puts them ahead of clock, an order
        // the error log follows.
        i.Inherit<DiConsumer>();
        i("clock", &DiDerived::clock);
    }
    void Awake() override { Note(GetName() + ".Awake " + State() + fmt::format(" clock={}", clock != nullptr)); }
};

// Not registered: injected as its nearest registered base.
class DiUnregistered : public DiDerived {};

class DiInstaller : public Installer {
public:
    Ref<DiService> service;
    std::string ledgerName = "ledger";
    // Lets the scene file set both fields. They have to be read before InstallBindings runs,
    // because that method passes them on to the container.
    static void Describe(Fields<DiInstaller>& f) {
        f("service", &DiInstaller::service)("ledgerName", &DiInstaller::ledgerName);
    }
    void InstallBindings(Container& c) override {
        Note(GetName() + ".InstallBindings service=" + (service ? service->GetName() : "none"));
        c.BindInstance(service);
        c.BindSingleton<Clock>();
        // The callback is only stored here. Its note appears when something first needs the
        // Ledger, which is during injection and not while the bindings are made.
        c.BindSingleton<Ledger>(ledgerName, 7).OnInstantiated([](Container& container, Ledger& l) {
            Note(fmt::format("Ledger.OnInstantiated clock={} container={}", l.clock != nullptr,
                             container.GetScene().GetName()));
        });
        c.BindSingleton<IGreeter, Greeter>();
    }
};

// Stands for an installer that fails. The error is expected in the log while the rest of the scene
// still loads.
class DiBrokenInstaller : public Installer {
public:
    void InstallBindings(Container&) override { throw std::runtime_error("no luck"); }
};

class DiExtraInstaller : public Installer {
public:
    void InstallBindings(Container& c) override {
        Note(GetName() + ".InstallBindings");
        c.BindSingleton<Marker>();
    }
};

class ContainerTest : public ::testing::Test {
protected:
    // The registry is global and keeps its entries, so from the second test on these calls repeat
    // registrations it already has. Notes and the Ledger counter outlive a test too and start from
    // nothing here.
    void SetUp() override {
        auto& r = ComponentRegistry::Global();
        r.Register<DiService>("DiService");
        r.Register<DiConsumer>("DiConsumer");
        r.Register<DiDerived>("DiDerived");
        r.Register<DiInstaller>("DiInstaller");
        r.Register<DiBrokenInstaller>("DiBrokenInstaller");
        r.Register<DiExtraInstaller>("DiExtraInstaller");
        Notes().clear();
        Ledger::made = 0;
    }
    void TearDown() override { Notes().clear(); }

    Engine engine{scenetest::FixtureSettings()};
    LogCapture log;
};

// Throws on a wrong path or a missing component, so a mistake in a scene file ends the test with a
// readable message instead of a null dereference. The reference is valid only as long as the scene
// keeps the component.
template <typename T>
T& On(Scene& scene, std::string_view path) {
    GameObject* go = scene.FindByPath(path);
    if (!go) throw std::runtime_error("no object at " + std::string(path));
    T* c = go->GetComponent<T>();
    if (!c) throw std::runtime_error("no such component at " + std::string(path));
    return *c;
}

}  // namespace

// ---- the container on its own ---------------------------------------------------------------------

TEST_F(ContainerTest, BindsEngineObjectsAsRefsAndPlainObjectsAsSharedObjects) {
    Scene& scene = engine.CreateScene("Code");
    Container& c = scene.GetContainer();
    DiService* service = scene.CreateGameObject("Service")->AddComponent<DiService>();
    auto clock = std::make_shared<Clock>();
    EXPECT_TRUE(c.BindInstance(service));
    EXPECT_TRUE(c.BindInstance(clock));
    EXPECT_EQ(c.Resolve<DiService>().Get(), service);
    EXPECT_EQ(c.Resolve<Clock>(), clock);
    EXPECT_EQ(c.Resolve<Container>().Get(), &c) << "the container binds itself";
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);

    // A second binding of the same type returns false and logs an error without replacing the
    // first. The check for zero errors therefore has to stand above this.
    EXPECT_FALSE(c.BindInstance(std::make_shared<Clock>()));
    EXPECT_TRUE(
        log.Has(LogLevel::Error, "Container of scene 'Code': Clock is bound already; the new binding is ignored"));
    EXPECT_EQ(c.Resolve<Clock>(), clock) << "the first binding stays";

    // Resolving an unbound type gives an empty pointer and logs an error; it does not throw.
    EXPECT_EQ(c.Resolve<Marker>(), nullptr);
    EXPECT_TRUE(log.Has(LogLevel::Error, "Container: no binding for Marker"));
}

TEST_F(ContainerTest, ASingletonIsMadeOnFirstNeedOnceWithItsArgumentsAndFields) {
    Scene& scene = engine.CreateScene("Code");
    Container& c = scene.GetContainer();
    c.BindSingleton<Clock>();
    int instantiated = 0;
    std::string name = "Till";
    // The callback refers to a local counter, which is fine because it runs inside the Resolve
    // below, while that counter is alive.
    c.BindSingleton<Ledger>(name, 3).OnInstantiated([&](Container&, Ledger& l) {
        ++instantiated;
        EXPECT_NE(l.clock, nullptr) << "its fields are filled before OnInstantiated";
    });
    // Shows when the arguments are read. Had the binding kept a reference to name, the Ledger made
    // later would carry this text instead of Till.
    name = "changed later";
    EXPECT_EQ(Ledger::made, 0) << "lazy: nothing is made at binding";

    std::shared_ptr<Ledger> first = c.Resolve<Ledger>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, "Till") << "the arguments were copied when bound";
    EXPECT_EQ(first->start, 3);
    EXPECT_EQ(first->clock, c.Resolve<Clock>());
    EXPECT_EQ(c.Resolve<Ledger>(), first);
    EXPECT_EQ(Ledger::made, 1);
    EXPECT_EQ(instantiated, 1);
    // What BindSingleton returns converts to false when the type is already bound. The new
    // arguments are dropped, and the existing Ledger stays in use.
    EXPECT_FALSE(c.BindSingleton<Ledger>("again", 1)) << "bound already";
}

TEST_F(ContainerTest, AnInterfaceBoundToAnImplementationGetsTheImplementationsFields) {
    Scene& scene = engine.CreateScene("Code");
    Container& c = scene.GetContainer();
    c.BindInstance(scene.CreateGameObject("Kiosk")->AddComponent<DiService>());
    c.BindSingleton<IGreeter, Greeter>();
    std::shared_ptr<IGreeter> greeter = c.Resolve<IGreeter>();
    ASSERT_NE(greeter, nullptr);
    // The request names only IGreeter, which has no Inject. The service can be filled only if the
    // container injects by Greeter, the type it made.
    EXPECT_EQ(greeter->Greet(), "hello from Kiosk");
}

TEST_F(ContainerTest, InstantiateMakesAPlainObjectWithArgumentsAndInjection) {
    Scene& scene = engine.CreateScene("Code");
    Container& c = scene.GetContainer();
    c.BindSingleton<Clock>();
    DiService* service = scene.CreateGameObject("Service")->AddComponent<DiService>();
    c.BindInstance(service);
    // Audit needs no binding. The arguments given here go to its constructor, and its fields are
    // then filled from the container.
    std::shared_ptr<Audit> a = c.Instantiate<Audit>("cashier", 2);
    std::shared_ptr<Audit> b = c.Instantiate<Audit>("turnstile", 5);
    EXPECT_NE(a, b) << "a new object every time";
    EXPECT_EQ(a->who, "cashier");
    EXPECT_EQ(b->level, 5);
    EXPECT_EQ(a->clock, c.Resolve<Clock>());
    EXPECT_EQ(b->clock, a->clock) << "the singleton is shared";
    EXPECT_EQ(a->service.Get(), service);
}

namespace {

// Declared ahead because the two structs refer to each other; a shared_ptr member may point to a
// type that is still incomplete.
struct Pong;
struct Ping {
    std::shared_ptr<Pong> pong;
    static void Inject(Injections<Ping>& i) { i("pong", &Ping::pong); }
};
struct Pong {
    std::shared_ptr<Ping> ping;
    static void Inject(Injections<Pong>& i) { i("ping", &Pong::ping); }
};

struct Fragile {
    Fragile() { throw std::runtime_error("out of paint"); }
};
struct NeedsFragile {
    std::shared_ptr<Fragile> fragile;
    static void Inject(Injections<NeedsFragile>& i) { i("fragile", &NeedsFragile::fragile); }
};

}  // namespace

TEST_F(ContainerTest, SingletonsThatNeedEachOtherGetEachOther) {
    Scene& scene = engine.CreateScene("Code");
    Container& c = scene.GetContainer();
    c.BindSingleton<Ping>();
    c.BindSingleton<Pong>();
    // Making Ping needs a Pong, whose field needs the Ping that is still being made. This ends
    // only if the container already hands out the unfinished Ping; making another one would go on
    // without end.
    std::shared_ptr<Ping> ping = c.Resolve<Ping>();
    ASSERT_NE(ping, nullptr);
    ASSERT_NE(ping->pong, nullptr);
    EXPECT_EQ(ping->pong->ping, ping);
    EXPECT_EQ(c.Resolve<Pong>(), ping->pong);
    ping->pong->ping.reset();  // such a pair keeps itself alive: break it
}

TEST_F(ContainerTest, ASingletonThatCannotBeMadeIsLoggedAndLeavesTheFieldEmpty) {
    Scene& scene = engine.CreateScene("Code");
    Container& c = scene.GetContainer();
    c.BindSingleton<Fragile>();
    // The constructor's exception does not come out of this call. It leaves two errors: one for
    // the failed creation with the exception's text, and one naming the class and the field that
    // stays empty.
    std::shared_ptr<NeedsFragile> needy = c.Instantiate<NeedsFragile>();
    EXPECT_EQ(needy->fragile, nullptr);
    EXPECT_EQ(log.Messages(LogLevel::Error),
              (std::vector<std::string>{
                  "Container: making Fragile raised: out of paint",
                  "NeedsFragile: the Fragile bound in the container is gone or could not be made; 'fragile' "
                  "stays empty"}));
}

TEST_F(ContainerTest, ComponentsAreInjectedByTheirRegisteredTypeNotTheStaticOne) {
    Scene& scene = engine.CreateScene("Code");
    Container& c = scene.GetContainer();
    c.BindSingleton<Clock>();
    c.BindInstance(scene.CreateGameObject("Service")->AddComponent<DiService>());
    GameObject* go = scene.CreateGameObject("Child");
    scene.BeginBatch();
    // Held as Component& on purpose, so that the static type says nothing about the fields and the
    // container has to look up the real type in the registry.
    Component& derived = *go->AddComponent<DiDerived>();
    Component& unregistered = *go->AddComponent<DiUnregistered>();
    scene.EndBatch();
    // Only Clock and DiService are bound, so ledger and greeter stay empty for both components.
    // The checks below look at the bound fields alone.
    c.InjectComponent(derived);
    c.InjectComponent(unregistered);
    EXPECT_NE(static_cast<DiDerived&>(derived).clock, nullptr) << "the derived type's own field";
    EXPECT_TRUE(static_cast<DiDerived&>(derived).service) << "the inherited field";
    EXPECT_NE(static_cast<DiUnregistered&>(unregistered).clock, nullptr) << "as its nearest registered base";
}

// ---- at scene load and after instantiation --------------------------------------------------------

TEST_F(ContainerTest, AtSceneLoadInstallersRunThenEveryComponentIsInjectedBeforeAnyAwake) {
    ASSERT_TRUE(SceneManager::LoadScene("Injection"));
    Scene& scene = *engine.GetActiveScene();
    // The order shows the stages: bindings are installed, the Ledger is made when the first
    // component needs it, and only then do the Awake methods run. Sleeper has no entry because its
    // inactive object does not wake.
    EXPECT_EQ(Notes(), (std::vector<std::string>{
                           "Installer.InstallBindings service=Service",
                           "Ledger.OnInstantiated clock=true container=Injection",
                           "Consumer.Awake service=true ledger=true greeter=true",
                           "Derived.Awake service=true ledger=true greeter=true clock=true",
                       }))
        << "the inactive and the disabled installer do not run; the consumer before the installers in scene order "
           "is injected all the same";
    EXPECT_TRUE(log.Has(LogLevel::Error, "Broken: InstallBindings raised: no luck"));
    EXPECT_FALSE(scene.GetContainer().HasBinding<Marker>());

    DiConsumer& consumer = On<DiConsumer>(scene, "Consumer");
    DiConsumer& sleeper = On<DiConsumer>(scene, "Sleeper");
    EXPECT_EQ(sleeper.State(), "service=true ledger=true greeter=true") << "inactive objects are injected too";
    ASSERT_NE(consumer.ledger, nullptr);
    ASSERT_NE(consumer.greeter, nullptr);
    EXPECT_EQ(consumer.ledger, sleeper.ledger) << "one singleton for all";
    // The class default is "ledger", so this name proves that the fields from the scene file were
    // set before the installer ran.
    EXPECT_EQ(consumer.ledger->name, "Park ledger") << "made with the installer's scene field";
    EXPECT_EQ(Ledger::made, 1);
    EXPECT_EQ(consumer.greeter->Greet(), "hello from Service");
    // The single error is the one from the broken installer. A field without a binding would have
    // added another.
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST_F(ContainerTest, ATemplateIsInjectedAfterInstantiationBeforeItsAwake) {
    ASSERT_TRUE(SceneManager::LoadScene("Injection"));
    Scene& scene = *engine.GetActiveScene();
    // Drops the entries from loading the scene, so that the lists below hold only what the
    // instantiated objects write.
    Notes().clear();
    engine.Tick(0.02);
    GameObject* visitor = TemplateRef("templates/injection/Visitor.json").Instantiate(scene);
    ASSERT_NE(visitor, nullptr);
    EXPECT_EQ(Notes(), (std::vector<std::string>{
                           "Visitor.Awake service=true ledger=true greeter=true",
                           "Hat.Awake service=true ledger=true greeter=true clock=true",
                       }));
    // The new object is injected from the container of the scene it is put into, and so shares
    // that scene's Ledger.
    EXPECT_EQ(visitor->GetComponent<DiConsumer>()->ledger, On<DiConsumer>(scene, "Consumer").ledger);

    Notes().clear();
    GameObject* rogue = TemplateRef("templates/injection/Rogue.json").Instantiate(scene);
    ASSERT_NE(rogue, nullptr);
    EXPECT_TRUE(Notes().empty()) << "its installer does not run";
    EXPECT_TRUE(log.Has(LogLevel::Warning,
                        "Rogue (DiExtraInstaller): an installer in an instantiated template does not run; installers "
                        "bind when their scene is built"));
}

TEST_F(ContainerTest, AMissingBindingIsLoggedNamingTheObjectTypeAndFieldAndTheFieldStaysEmpty) {
    Scene& scene = engine.CreateScene("Bare");
    // The only binding, so one field of the whole template can be filled: the clock of Hat. This
    // keeps apart a partial injection and none at all.
    scene.GetContainer().BindSingleton<Clock>();
    GameObject* hat = TemplateRef("templates/injection/Visitor.json").Instantiate(scene);
    ASSERT_NE(hat, nullptr);
    // One error for each empty field, two components x three fields = 6. For Hat the fields it
    // inherits are reported under its own type, DiDerived.
    EXPECT_EQ(log.Messages(LogLevel::Error),
              (std::vector<std::string>{
                  "Visitor (DiConsumer): no binding for DiService to inject into 'service'",
                  "Visitor (DiConsumer): no binding for Ledger to inject into 'ledger'",
                  "Visitor (DiConsumer): no binding for IGreeter to inject into 'greeter'",
                  "Hat (DiDerived): no binding for DiService to inject into 'service'",
                  "Hat (DiDerived): no binding for Ledger to inject into 'ledger'",
                  "Hat (DiDerived): no binding for IGreeter to inject into 'greeter'",
              }));
    EXPECT_EQ(Notes(), (std::vector<std::string>{
                           "Visitor.Awake service=false ledger=false greeter=false",
                           "Hat.Awake service=false ledger=false greeter=false clock=true",
                       }))
        << "the objects wake all the same, with what could be filled";
}

TEST_F(ContainerTest, AFieldBoundToADestroyedObjectIsLoggedAndStaysEmpty) {
    Scene& scene = engine.CreateScene("Code");
    GameObject* go = scene.CreateGameObject("Service");
    scene.GetContainer().BindInstance(go->AddComponent<DiService>());
    Destroy(go);
    // Carries out the Destroy asked for above. The binding itself remains, and only its object is
    // gone, which is why the two messages below differ: Clock was not bound at all, while
    // DiService was bound and no longer exists.
    engine.Tick(0.02);
    std::shared_ptr<Audit> audit = scene.GetContainer().Instantiate<Audit>("x", 1);
    EXPECT_FALSE(audit->service);
    EXPECT_TRUE(log.Has(LogLevel::Error,
                        "Audit: no binding for Clock to inject into 'clock'"));
    EXPECT_TRUE(log.Has(LogLevel::Error,
                        "Audit: the DiService bound in the container is gone or could not be made; 'service' stays "
                        "empty"));
}

TEST_F(ContainerTest, TheContainerAndItsSingletonsGoWithTheirScene) {
    ASSERT_TRUE(SceneManager::LoadScene("Injection"));
    Scene& scene = *engine.GetActiveScene();
    // Neither this Ref nor the weak pointer below keeps anything alive, so they can watch the
    // container and the Ledger go. A shared_ptr held here would make the last check fail.
    Ref<Container> container(&scene.GetContainer());
    std::weak_ptr<Ledger> ledger = scene.GetContainer().Resolve<Ledger>();
    ASSERT_FALSE(ledger.expired());
    // Works at once, without a Tick. The reference scene dangles from here on and must not be used
    // again.
    engine.UnloadScene(scene);
    EXPECT_TRUE(container.IsNull());
    EXPECT_TRUE(ledger.expired()) << "nothing else held it";

    // A new scene starts with a container of its own.
    Scene& next = engine.CreateScene("Next");
    EXPECT_FALSE(next.GetContainer().HasBinding<Ledger>());
}

namespace {

// Destroys another object at once while it binds (a scene being built is not live yet).
class DiDestroyingInstaller : public Installer {
public:
    // Set by the test after the components exist; while null, the installer destroys nothing.
    GameObject* victim = nullptr;
    void InstallBindings(Container&) override {
        Note(GetName() + ".InstallBindings");
        // The exchange empties the pointer before the object is destroyed, so running the
        // installer again would not touch a freed object.
        if (GameObject* go = std::exchange(victim, nullptr)) GetScene().DestroyImmediate(*go);
    }
};

}  // namespace

TEST_F(ContainerTest, SceneInjectionPassesOverObjectsThatABindingDestroyedAtOnce) {
    // The scene is owned by the test and has not been handed to the engine, so installing and
    // injecting do not happen by themselves; the call further down starts them by hand.
    std::unique_ptr<Scene> owned = engine.NewScene("Built");
    Scene& scene = *owned;
    Container& c = scene.GetContainer();
    auto* first = scene.CreateGameObject("First")->AddComponent<DiDestroyingInstaller>();
    GameObject* second = scene.CreateGameObject("Second");
    second->AddComponent<DiExtraInstaller>();
    // First comes before Second among the roots, so Second is destroyed after the walk over the
    // installers has begun and before its own turn.
    first->victim = second;
    // Injecting the first consumer makes the clock, whose set-up destroys a later root.
    auto* derived = scene.CreateGameObject("Derived")->AddComponent<DiDerived>();
    GameObject* late = scene.CreateGameObject("Late");
    late->AddComponent<DiDerived>();
    auto* last = scene.CreateGameObject("Last")->AddComponent<DiDerived>();
    // The raw pointer late dangles once the object is destroyed. The Ref turns empty instead, so
    // both the callback and the check after it can ask whether the object still exists.
    Ref<GameObject> lateRef(late);
    // Runs in the middle of the injection walk: filling the clock of Derived is the first need for
    // a Clock, and Late is destroyed before the walk gets to it. A walk over plain pointers
    // gathered beforehand would then read a freed object.
    c.BindSingleton<Clock>().OnInstantiated([&](Container&, Clock&) {
        if (lateRef) scene.DestroyImmediate(*lateRef);
    });

    c.InstallAndInjectScene(ComponentRegistry::Global());
    EXPECT_EQ(Notes(), (std::vector<std::string>{"First.InstallBindings"})) << "the destroyed installer did not run";
    EXPECT_FALSE(lateRef);
    EXPECT_NE(derived->clock, nullptr);
    EXPECT_NE(last->clock, nullptr) << "the roots after the destroyed one are injected";
    // Five objects were made: First, Second, Derived, Late and Last. The installer destroyed
    // Second and the callback Late, so 5 - 2 = 3 remain.
    EXPECT_EQ(scene.ObjectCount(), 3u);
}
