/*
 * Opens each decoder module at most once per choice of folders and keeps its entry function in a
 * slot under one mutex, for later calls to reuse.
 */
#include "display/decoders/decoder_module.h"

#include "platform/program_module.h"

#include <array>
#include <mutex>
#include <utility>

namespace vantrel {

namespace {

struct Found {
    bool tried = false;
    DecoderModuleEntry entry = nullptr;
};

std::mutex mutex;
// Indexed by the DecoderModule value (Heif 0, JpegXl 1), so a third module needs a larger array.
std::array<Found, 2> found;
QStringList chosenFolders;  // empty: the program's own

}  // namespace

QString DecoderModuleFileName(DecoderModule module) {
    return module == DecoderModule::Heif ? QStringLiteral("vantrel-heif.so") : QStringLiteral("vantrel-jxl.so");
}

QStringList SetDecoderModuleFolders(const QStringList& folders) {
    const std::lock_guard lock(mutex);
    found = {};
    return std::exchange(chosenFolders, folders);
}

const PictureDecoder* ModuleDecoder(DecoderModule module, PictureFormat format) {
    DecoderModuleEntry entry = nullptr;
    {
        const std::lock_guard lock(mutex);
        Found& slot = found[static_cast<std::size_t>(module)];
        if (!slot.tried) {
            // A failed open also counts: its null entry stays until SetDecoderModuleFolders clears
            // the slots.
            slot.tried = true;
            slot.entry = reinterpret_cast<DecoderModuleEntry>(OpenProgramModule(
                DecoderModuleFileName(module), chosenFolders.isEmpty() ? ProgramModuleFolders() : chosenFolders,
                "vantrel_module_decoder"));
        }
        entry = slot.entry;
    }
    // Called after the lock is released, so module code never runs under the mutex.
    return entry ? entry(format) : nullptr;
}

}  // namespace vantrel
