// Particle definition files from arbitrary bytes: the parser either gives settings the
// simulation can use or says why not, and never crashes.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/particles.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto definition = eng::parse_particle_definition(text, &error);
    if (!definition) {
        FUZZ_REQUIRE(!error.empty());
        return 0;
    }
    // The simulation sizes its pool and its emission pace from these.
    FUZZ_REQUIRE(definition->max_particles >= 0 && definition->max_particles <= 100000);
    FUZZ_REQUIRE(definition->lifespan >= 0);
    const double rate = definition->emission_rate();
    FUZZ_REQUIRE(std::isfinite(rate) && rate >= 0);
    return 0;
}
