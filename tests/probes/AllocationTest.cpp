// Counts every operator new in this executable, so a tick's allocations can be compared between a
// machine with few processes and one with many: the probes must not allocate per process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "probes/FakeMachine.h"
#include "probes/linux/ProcessStatCache.h"

namespace {
// Per thread: the traffic and file samplers allocate on their own threads meanwhile.
thread_local long allocations = 0;
}

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace vantelo::test {
namespace {

template <typename F>
long allocationsDuring(F f) {
    long before = allocations;
    f();
    return allocations - before;
}

void addProcesses(FakeMachine& machine, int count, std::uint64_t ticks) {
    for (int pid = 1; pid <= count; ++pid)
        machine.setProcess(pid, {"process-number-" + std::to_string(pid), 10, ticks + pid % 7, 100});
}

TEST(Allocation, ProcessProbeWithItsCacheAllocatesNothing) {
    FakeMachine machine;
    addProcesses(machine, 300, 0);
    std::vector<VLProcess> raw;
    ProcessStatCache cache;
    const ProbeRoots roots = machine.roots();
    std::int32_t filled = 0;
    vl_processes(roots, raw, &cache);
    vl_processes(roots, raw, &cache);  // the cache's second set of entries is sized on the way
    addProcesses(machine, 300, 50);
    EXPECT_EQ(allocationsDuring([&] { filled = vl_processes(roots, raw, &cache); }), 0);
    EXPECT_EQ(filled, 300);
    EXPECT_EQ(allocationsDuring([&] { vl_cpu(roots, std::vector<std::uint32_t>(1024).data(), 256); }), 1)
        << "only the test's own buffer";
    EXPECT_EQ(allocationsDuring([&] { vl_memory(roots); }), 0);
}

TEST(Allocation, SamplerTickDoesNotScaleWithTheNumberOfProcesses) {
    auto tickAllocations = [](int processes) {
        FakeMachine machine;
        machine.advanceCpus(4, {});
        addProcesses(machine, processes, 0);
        Sampler sampler = machine.sampler();
        for (int tick = 0; tick < 2; ++tick) {  // warm-up: the first valid tick sizes the scratch space
            machine.uptime += 2;
            machine.advanceCpus(4, {1, 0, 1, 198});
            sampler.sample();
        }
        machine.uptime += 2;
        machine.advanceCpus(4, {1, 0, 1, 198});
        std::optional<Reading> reading;
        long count = allocationsDuring([&] { reading = sampler.sample(); });
        EXPECT_TRUE(reading);
        return count;
    };
    EXPECT_EQ(tickAllocations(60), tickAllocations(600));
}

}  // namespace
}  // namespace vantelo::test
