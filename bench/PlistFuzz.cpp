// PlistFuzz.cpp: a mutation loop over the property-list corpus, meant to run under the asan preset.
//
// PlistFuzz SECONDS FOLDER... takes every file of the folders as a seed,
// and until SECONDS have passed feeds parsePropertyList() seeds with a few
// random mutations each: flipped bits, bytes set to edge values, ranges
// inserted, deleted, repeated or spliced in from another seed, big-endian
// fields (the binary trailer, lengths) overwritten, tags of the XML form
// thrown in. Whatever reads must write as XML (when it can) and read back
// to the same XML. Each input is also read for one key alone, which must
// agree with the whole read wherever that read succeeds, and through the
// lenient readers that salvage one text. It prints the number of inputs, and on a mismatch writes
// the input to plist-fuzz-failure.bin and exits 1. The sanitizers report
// anything else. It is no test: nothing runs it in CI.
#include "Platform/PlistBinaryReader.h"
#include "Platform/PlistXmlReader.h"
#include "Platform/PropertyListWriter.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace velmora {
namespace {

std::vector<std::string> readSeeds(char** folders, int count) {
    std::vector<std::string> seeds;
    for (int i = 0; i < count; ++i)
        for (const auto& entry : std::filesystem::directory_iterator(folders[i])) {
            if (!entry.is_regular_file() || entry.path().extension() != ".plist") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            seeds.push_back(bytes.str());
        }
    return seeds;
}

class Mutator {
public:
    explicit Mutator(const std::vector<std::string>& seeds) : m_seeds(seeds) {}

    std::string next() {
        std::string input = m_seeds[pick(m_seeds.size())];
        const std::size_t rounds = 1 + pick(6);
        for (std::size_t i = 0; i < rounds; ++i) mutate(input);
        return input;
    }

private:
    std::size_t pick(std::size_t below) { return below == 0 ? 0 : m_random() % below; }

    void mutate(std::string& input) {
        static constexpr std::uint64_t kEdges[] = {0, 1, 2, 7, 8, 14, 15, 16, 0x7F, 0x80, 0xFF, 0x100, 0xFFFF,
                                                   0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x7FFFFFFFFFFFFFFF,
                                                   0x8000000000000000, 0xFFFFFFFFFFFFFFFF};
        static constexpr const char* kTokens[] = {"<array>", "</array>", "<dict>", "</dict>", "<key>k</key>",
                                                  "<string>", "</string>", "<integer>-0x8000000000000000</integer>",
                                                  "<date>1999-12-31T23:59:59.999999999Z</date>", "<data>YQ</data>",
                                                  "<real>-infinity</real>", "<![CDATA[", "]]>", "&#0;", "&#xFFFF;",
                                                  "<!ENTITY a \"b\">", "&amp;", "<true/>", "a=\"/>\"", "\xC5\xBE"};
        const std::size_t at = pick(input.size() + 1);
        switch (pick(9)) {
        case 0:
            if (!input.empty()) input[at % input.size()] ^= static_cast<char>(1u << pick(8));
            break;
        case 1:
            if (!input.empty()) input[at % input.size()] = static_cast<char>(kEdges[pick(std::size(kEdges))]);
            break;
        case 2: {
            std::string bytes(1 + pick(8), '\0');
            for (char& c : bytes) c = static_cast<char>(m_random());
            input.insert(at, bytes);
            break;
        }
        case 3:
            input.erase(at, 1 + pick(16));
            break;
        case 4: {
            const std::size_t length = pick(std::min<std::size_t>(64, input.size() - std::min(at, input.size()) + 1));
            const std::string range = input.substr(at, length);
            for (std::size_t copies = 1 + pick(4); copies > 0; --copies) input.insert(at, range);
            break;
        }
        case 5: {
            const std::string& other = m_seeds[pick(m_seeds.size())];
            const std::size_t from = pick(other.size() + 1);
            input.insert(at, other.substr(from, pick(128)));
            break;
        }
        case 6: {
            // The binary trailer and most lengths are big-endian fields of 1 to 8 bytes.
            const std::size_t width = std::size_t{1} << pick(4);
            const std::uint64_t value = kEdges[pick(std::size(kEdges))] + pick(3) - 1;
            const std::size_t where = input.size() >= 32 && pick(2) == 0 ? input.size() - 1 - pick(32) : at;
            for (std::size_t i = 0; i < width && where + i < input.size(); ++i)
                input[where + i] = static_cast<char>(value >> (8 * (width - 1 - i)));
            break;
        }
        case 7:
            input.insert(at, kTokens[pick(std::size(kTokens))]);
            break;
        default:
            input.resize(at);
        }
    }

    const std::vector<std::string>& m_seeds;
    std::mt19937_64 m_random{20261216};
};

// Reads back what was written, to the same text.
bool writesConsistently(const PlistValue& value) {
    const auto xml = xmlPropertyList(value);
    if (!xml) return true;
    const auto back = parsePropertyList(*xml);
    return back && xmlPropertyList(*back) == xml;
}

// A whole read that succeeds must give the one-key read its key, and
// nothing else (compared by kind, and by text for text: a NaN equals nothing).
bool agreesWithOneKeyRead(const PlistDictionary& whole, const std::optional<PlistValue>& oneKey) {
    if (!oneKey || oneKey->dictionary() == nullptr) return false;
    const PlistDictionary& alone = *oneKey->dictionary();
    const auto it = whole.find("CFBundleIdentifier");
    if (it == whole.end()) return alone.empty();
    if (alone.size() != 1 || alone.begin()->first != it->first) return false;
    const PlistValue& value = alone.begin()->second;
    return value.value.index() == it->second.value.index() && (!value.text() || *value.text() == *it->second.text());
}

} // namespace
} // namespace velmora

int main(int argc, char** argv) {
    using namespace velmora;
    if (argc < 3) {
        std::fprintf(stderr, "usage: PlistFuzz SECONDS FOLDER...\n");
        return 2;
    }
    const auto seeds = readSeeds(argv + 2, argc - 2);
    if (seeds.empty()) return 2;
    Mutator mutator(seeds);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::stoul(argv[1]));
    std::uint64_t inputs = 0, read = 0;
    while (std::chrono::steady_clock::now() < end) {
        for (int batch = 0; batch < 64; ++batch) {
            const std::string input = mutator.next();
            ++inputs;
            const auto value = parsePropertyList(input);
            const auto oneKey = parsePropertyList(input, "CFBundleIdentifier");
            (void)xmlLeadingTopLevelText(input, "CFBundleIdentifier");
            (void)parseBinaryPropertyList(input, "CFBundleIdentifier", BesideTheKey::ignored);
            if (value && value->dictionary() && !agreesWithOneKeyRead(*value->dictionary(), oneKey)) {
                std::ofstream("plist-fuzz-failure.bin", std::ios::binary) << input;
                fmt::print("the one-key read disagreed with the whole read after {} inputs: plist-fuzz-failure.bin\n",
                           inputs);
                return 1;
            }
            if (!value) continue;
            ++read;
            if (!writesConsistently(*value)) {
                std::ofstream("plist-fuzz-failure.bin", std::ios::binary) << input;
                fmt::print("written and read back differently after {} inputs: plist-fuzz-failure.bin\n", inputs);
                return 1;
            }
        }
    }
    fmt::print("{} inputs from {} seeds, {} of them read as a property list\n", inputs, seeds.size(), read);
    return 0;
}
