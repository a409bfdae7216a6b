/*
 * Keeps one process-wide engine factory; createEngine uses it when one is set and otherwise builds
 * a RuffleEngine.
 */
#include "platform/flash/FlashEngine.h"

#include "platform/flash/RuffleEngine.h"

namespace qv::flash {

namespace {

EngineFactory &factory() {
    // A function-local static, built on first use.
    static EngineFactory instance;
    return instance;
}

} // namespace

void setEngineFactory(EngineFactory engineFactory) {
    factory() = std::move(engineFactory);
}

std::unique_ptr<Engine> createEngine(QWidget *parent) {
    if (factory())
        return factory()(parent);
    return std::make_unique<RuffleEngine>(parent);
}

} // namespace qv::flash
