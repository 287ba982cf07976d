#pragma once
// AbstractStartServiceHandle: what a service does when its staff start serving (serving staff
// call StartService of their service's handle). Its start step runs the component base's start
// and then finds its ServiceRefsProvider (a missing one is logged; the handle then has none).

#include <memory>
#include <string_view>

#include "engine/core/Ref.h"
#include "foundation/MainRefs.h"

namespace game {

class ServiceRefsProvider;
struct SystemGetter;

class AbstractStartServiceHandle : public MainRefs {
public:
    static constexpr std::string_view TypeName = "AbstractStartServiceHandle";

    std::shared_ptr<SystemGetter> systemGetter;  // injected

    static void Describe(auto& /*f*/) {}
    static void Inject(auto& i) { i("systemGetter", &AbstractStartServiceHandle::systemGetter); }

    void Start() override;
    virtual void StartService() = 0;

    // Null before the start step, or when no provider holds this handle.
    ServiceRefsProvider* GetServiceRefsProvider() const;

private:
    engine::Ref<ServiceRefsProvider> serviceRefsProvider;
};

// A service that needs nothing done when serving starts.
class EmptyStartServiceHandle : public AbstractStartServiceHandle {
public:
    static constexpr std::string_view TypeName = "EmptyStartServiceHandle";

    static void Describe(auto& /*f*/) {}
    static void Inject(auto& i) { i.template Inherit<AbstractStartServiceHandle>(); }

    void StartService() override {}
};

}  // namespace game
