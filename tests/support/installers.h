#pragma once

#include "engine/platform/runstate.h"
#include "engine/platform/services.h"

#include <utility>

// Sets one member of the services (or any other process-wide slot) for the lifetime of the object and puts
// the previous value back when it goes, also when an assertion ends the test early:
//     Installed idle(services().idle, [&] { ++calls; });
template <typename T> class Installed
{
public:
    template <typename V> Installed(T &slot, V &&value) : m_slot(slot), m_previous(std::move(slot))
    {
        m_slot = std::forward<V>(value);
    }
    ~Installed() { m_slot = std::move(m_previous); }
    Installed(const Installed &) = delete;
    Installed &operator=(const Installed &) = delete;

private:
    T &m_slot;
    T m_previous;
};
template <typename T, typename V> Installed(T &, V &&) -> Installed<T>;

// Keeps the services as they were when it was made and restores all of them when it goes.
class ServicesGuard
{
public:
    ServicesGuard() : m_saved(services()) {}
    ~ServicesGuard() { services() = m_saved; }
    ServicesGuard(const ServicesGuard &) = delete;
    ServicesGuard &operator=(const ServicesGuard &) = delete;

private:
    Services m_saved;
};

// A clean run state and INI options for the test's lifetime; clean again afterwards.
class RunStateGuard
{
public:
    RunStateGuard() { reset(); }
    ~RunStateGuard() { reset(); }
    RunStateGuard(const RunStateGuard &) = delete;
    RunStateGuard &operator=(const RunStateGuard &) = delete;

private:
    static void reset()
    {
        runState() = {};
        iniOptions() = {};
    }
};
