// The two class IDs of the plug-in. Hosts store them in every saved project: they must never
// change.
#pragma once

#include "pluginterfaces/base/funknown.h"

namespace tarnu {

// Processor ("Brisquelle", Audio Module Class). Never change.
constexpr Steinberg::uint32 kProcessorUidWords[4] = {0x3F9F1DE8, 0x6609452B, 0xB8918826,
                                                     0x5AA92CCE};
// Controller ("Brisquelle Controller", Component Controller Class). Never change.
constexpr Steinberg::uint32 kControllerUidWords[4] = {0x879EBC34, 0xBA964451, 0x9A768484,
                                                      0x4E15FACD};

// Built when the module loads, one copy per file that includes this header.
static const Steinberg::FUID kProcessorUid(kProcessorUidWords[0], kProcessorUidWords[1],
                                           kProcessorUidWords[2], kProcessorUidWords[3]);
static const Steinberg::FUID kControllerUid(kControllerUidWords[0], kControllerUidWords[1],
                                            kControllerUidWords[2], kControllerUidWords[3]);

}  // namespace tarnu
