#include "statistics/player_names.h"

#include <gtest/gtest.h>

#include <string>

#include "case_names.h"

namespace {

using statistics::normalise_player_name;
using statistics::normalised_names_match;
using statistics::player_names_match;

struct MatchCase {
    const char* in_game;
    const char* wanted;
    bool tolerant;
    bool expected;
};

class PlayerNamesMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(PlayerNamesMatch, Table) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(player_names_match(c.in_game, c.wanted, c.tolerant), c.expected)
        << '"' << c.in_game << "\" / \"" << c.wanted << "\" tolerant " << c.tolerant;
    // The split form gives the same answer.
    EXPECT_EQ(normalised_names_match(normalise_player_name(c.in_game, c.tolerant),
                                     normalise_player_name(c.wanted, c.tolerant)),
              c.expected);
}

// A name as part of a case's name: an empty one is "empty".
std::string shown(const char* name) {
    return *name == '\0' ? std::string("empty") : std::string(name);
}

std::string option(bool tolerant) {
    return tolerant ? "tolerant" : "exact";
}

const MatchCase match_cases[] = {
    // An empty wanted name matches every name, the empty one included.
    MatchCase{"Kasparov, Garry", "", false, true},
    MatchCase{"", "", false, true},
    MatchCase{"   ", "", true, true},
    // An empty name in the game matches only an empty wanted name.
    MatchCase{"", "Kasparov", false, false},
    MatchCase{"  ", "Kasparov", true, false},
    // Containment both ways.
    MatchCase{"Kasparov, G", "Kasparov", false, true},
    MatchCase{"Kasparov", "Kasparov, G", false, true},
    MatchCase{"Karpov", "Kasparov", false, false},
    MatchCase{"Anand", "Ananda", false, true},
    // Case and surrounding blanks never matter.
    MatchCase{"  KASPAROV  ", "kasparov", false, true},
    MatchCase{"kasparov", " KaSpArOv ", false, true},
    MatchCase{"\xC5KESSON", "\xE5kesson", false, true},  // Windows-1252 letters
    MatchCase{"\x8A" "ARIC", "\x9A" "aric", false, true},
    // Without the option inner blanks and commas matter.
    MatchCase{"Kasparov,G", "Kasparov, G", false, false},
    MatchCase{"Kasparov  G", "Kasparov G", false, false},
    // With it a comma is a blank and two blanks are one.
    MatchCase{"Kasparov,G", "Kasparov, G", true, true},
    MatchCase{"Kasparov  G", "Kasparov G", true, true},
    // Spellings that differ by y/j/i, w/v, z/s, oe/o, ie/e, ks/x, ts/s, ll/l, h.
    MatchCase{"Jusupow", "Yusupov", true, true},
    MatchCase{"Jusupow", "Yusupov", false, false},
    MatchCase{"Zaitsev", "Saisev", true, true},
    MatchCase{"Aleksandrov", "Alexandrov", true, true},
    MatchCase{"Aleksandrov", "Alexandrov", false, false},
    MatchCase{"Kroeger", "Kroger", true, true},
    MatchCase{"Tal", "Tall", true, true},  // containment anyway
    MatchCase{"Schmidt", "Scmidt", true, true},
    MatchCase{"Schmidt", "Scmidt", false, false},
    MatchCase{"Tschigorin", "Scigorin", true, true},
    MatchCase{"Chigorin", "Tschigorin", true, true},  // cigorin inside scigorin
    MatchCase{"Tschigorin", "Scigorin", false, false},
};

// "Kasparov__G_vs_Kasparov_exact": the two names and the option.
INSTANTIATE_TEST_SUITE_P(Cases, PlayerNamesMatch, ::testing::ValuesIn(match_cases),
                         korvane::testing::names_from_fields(match_cases, [](const MatchCase& c) {
                             return shown(c.in_game) + " vs " + shown(c.wanted) + " " +
                                    option(c.tolerant);
                         }));

struct NormaliseCase {
    const char* name;
    bool tolerant;
    const char* expected;
};

class PlayerNameNormalise : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(PlayerNameNormalise, Table) {
    const NormaliseCase& c = GetParam();
    EXPECT_EQ(normalise_player_name(c.name, c.tolerant), std::string(c.expected)) << c.name;
}

const NormaliseCase normalise_cases[] = {
    NormaliseCase{"  Kasparov, G.  ", false, "kasparov, g."},
    NormaliseCase{"\tKasparov", false, "\tkasparov"},  // only blanks are trimmed
    NormaliseCase{"", true, ""},
    // One pass each: three blanks leave two; comma and blank leave one.
    NormaliseCase{"a   b", true, "a  b"},
    NormaliseCase{"a,  b", true, "a  b"},
    NormaliseCase{"a, b", true, "a b"},
    NormaliseCase{"A,B", true, "a b"},
    // Blanks are not trimmed again after the replacements.
    NormaliseCase{"Tal,", true, "tal "},
    NormaliseCase{"H Tal", true, " tal"},
    // tsch ends as sc: h goes first, then ts becomes s before tsc is looked for.
    NormaliseCase{"tsch", true, "sc"},
    NormaliseCase{"ttsc", true, "c"},  // ts -> s makes the tsc that step 13 finds
    NormaliseCase{"tc", true, "c"},
    NormaliseCase{"oe ie ks ts ll", true, "o e x s l"},
    NormaliseCase{"Wyjz", true, "viis"},
    NormaliseCase{"Ooe", true, "oo"},
    NormaliseCase{"Wyjz", false, "wyjz"},
    NormaliseCase{"\xD7\xDE\xDF", false, "\xD7\xFE\xDF"},  // x sign stays; sharp s has no capital
};

// "Wyjz_tolerant": the name and the option.
INSTANTIATE_TEST_SUITE_P(Cases, PlayerNameNormalise, ::testing::ValuesIn(normalise_cases),
                         korvane::testing::names_from_fields(
                             normalise_cases, [](const NormaliseCase& c) {
                                 return shown(c.name) + " " + option(c.tolerant);
                             }));

}  // namespace
