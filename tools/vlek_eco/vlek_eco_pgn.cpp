// Writes the named opening lines of the ECO data files (columns eco, name,
// pgn; tab-separated, a header line first) as a PGN file with ECO, Opening
// and Variation tags: the source from which the engine's ECO table is
// generated ("dervin_pgn <this file> <rows> e"). The opening is the name up
// to its first ":", the variation the rest. Names stay UTF-8.
//
// Usage: vlek_eco_pgn <output.pgn> <a.tsv> [<b.tsv> ...]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string tag_value(const std::string& value) {
    std::string out;
    for (const char c : value) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: vlek_eco_pgn <output.pgn> <eco.tsv>...\n";
        return 2;
    }
    const std::string target = argv[1];
    const std::string temporary = target + ".new";
    std::ofstream out(temporary, std::ios::binary);
    if (!out) {
        std::cerr << "vlek_eco_pgn: cannot write " << temporary << "\n";
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::cerr << "vlek_eco_pgn: cannot read " << argv[i] << "\n";
            return 1;
        }
        std::string line;
        long number = 0;
        while (std::getline(in, line)) {
            if (++number == 1) continue;  // the header line
            const auto tab1 = line.find('\t');
            const auto tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
            if (tab2 == std::string::npos) {
                std::cerr << argv[i] << ":" << number << ": not three columns\n";
                return 1;
            }
            const std::string eco = trimmed(line.substr(0, tab1));
            const std::string name = trimmed(line.substr(tab1 + 1, tab2 - tab1 - 1));
            const std::string moves = trimmed(line.substr(tab2 + 1));
            const auto colon = name.find(':');
            const std::string opening = trimmed(name.substr(0, colon));
            const std::string variation =
                colon == std::string::npos ? "" : trimmed(name.substr(colon + 1));
            out << "[ECO \"" << tag_value(eco) << "\"]\n";
            out << "[Opening \"" << tag_value(opening) << "\"]\n";
            if (!variation.empty()) out << "[Variation \"" << tag_value(variation) << "\"]\n";
            out << "\n" << moves << " *\n\n";
        }
    }
    out.close();
    if (!out || std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::cerr << "vlek_eco_pgn: cannot write " << target << "\n";
        return 1;
    }
    return 0;
}
