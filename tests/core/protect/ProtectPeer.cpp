// Another process of the same user for the data-protection tests.
//   protect_peer seal TEXT FILE   protects TEXT into FILE
//   protect_peer open FILE        prints the text protected in FILE; exit 1 when it does not open
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "core/protect/DataProtection.h"

using namespace Tresora::Security;

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "seal" && argc == 4) {
        DataBlob blob;
        if (!ProtectData(argv[2], blob)) return 1;
        std::ofstream(argv[3], std::ios::binary)
            .write(reinterpret_cast<const char*>(blob.data()), std::streamsize(blob.size()));
        return 0;
    }
    if (mode == "open" && argc == 3) {
        std::ifstream in(argv[2], std::ios::binary);
        DataBlob blob((std::istreambuf_iterator<char>(in)), {});
        Tresora::Platform::Secret text;
        if (!UnprotectData(blob, text)) return 1;
        std::fwrite(text.c_str(), 1, text.size(), stdout);
        return 0;
    }
    return 2;
}
