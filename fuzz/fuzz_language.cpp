// Language files: the display name and every text.
#include "FuzzSupport.h"
#include "core/settings/Language.h"

using namespace calderix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::InputFile(data, size, "English.txt");
    (void)LanguageDisplayName(path);
    (void)ReadLanguageTexts(path, 400);
    return 0;
}
