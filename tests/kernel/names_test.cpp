#include "kernel/names.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// name -> its substitute, for the names of one folder.
std::map<std::string, std::string> Substitutes(const std::vector<std::string>& names) {
    std::vector<std::string> keys;
    for (const std::string& n : names) keys.push_back(host::NameKey(n));
    std::vector<std::string_view> nameViews(names.begin(), names.end());
    std::vector<std::string_view> keyViews(keys.begin(), keys.end());
    std::map<std::string, std::string> result;
    for (const host::TSubstitute& s : host::SubstituteNames(nameViews, keyViews))
        result[names[s.Index]] = s.Name;
    return result;
}

TEST(NameKey, UpperCasesEveryCharacterAndKeepsInvalidBytes) {
    EXPECT_EQ(host::NameKey("a_b.Txt"), "A_B.TXT");
    EXPECT_EQ(host::NameKey("\xC3\xA9t\xC3\xA9"), "\xC3\x89T\xC3\x89");  // été
    EXPECT_EQ(host::NameKey("\xC3\x9F"), "\xC3\x9F");                    // ß has no capital
    EXPECT_EQ(host::NameKey("\xE2\x84\xAA"), "K");                       // the Kelvin sign
    EXPECT_EQ(host::NameKey("a\xFF\xC3"), "A\xFF\xC3");
    // Long names go eight bytes at a time: the letters' neighbours stay, a word holding a
    // non-ASCII byte and the bytes after it take the slow way.
    EXPECT_EQ(host::NameKey("@az[`AZ{~\x7F_report.txt"), "@AZ[`AZ{~\x7F_REPORT.TXT");
    EXPECT_EQ(host::NameKey("abcdefgh\xC3\xA9"
                            "abcdefghijk"),
              "ABCDEFGH\xC3\x89"
              "ABCDEFGHIJK");
    EXPECT_EQ(host::NameKey("abc\xC3\xA9"
                            "defghij"),
              "ABC\xC3\x89"
              "DEFGHIJ");
}

TEST(SubstituteNames, OneTwinKeepsItsNameTheOthersGetAStableSubstitute) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::string> keeping;  // names that come under their own name
    } cases[] = {
        {"no twins", {"Holiday", "Photos", "a\xC3\xA9"}, {"Holiday", "Photos", "a\xC3\xA9"}},
        {"caption spelling keeps it", {"holiday", "HOLIDAY", "Holiday", "x"}, {"Holiday", "x"}},
        {"else the first in byte order", {"holiday", "HOLIDAY"}, {"HOLIDAY"}},
        {"non-ASCII case", {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"}, {"\xC3\xA9t\xC3\xA9"}},
        {"a backslash never keeps it", {"a\\b", "A\\B", "c"}, {"c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto substitutes = Substitutes(c.names);
        EXPECT_EQ(substitutes.size(), c.names.size() - c.keeping.size());
        for (const std::string& kept : c.keeping) EXPECT_EQ(substitutes.count(kept), 0u) << kept;
        std::map<std::string, std::string> byKey;  // every name delivered is unique in the folder
        for (const std::string& n : c.names) {
            auto s = substitutes.find(n);
            const std::string delivered = s == substitutes.end() ? n : s->second;
            EXPECT_EQ(delivered.find('\\'), std::string::npos) << delivered;
            EXPECT_TRUE(byKey.emplace(host::NameKey(delivered), n).second) << delivered;
        }
    }
    // The documented form, the same every time: the stem, '~' and a number, the extension.
    const auto twins = Substitutes({"Report.txt", "REPORT.TXT", "x\\y.tar.gz"});
    EXPECT_EQ(twins.at("REPORT.TXT"), Substitutes({"REPORT.TXT", "Report.txt"}).at("REPORT.TXT"));
    EXPECT_EQ(twins.at("REPORT.TXT").rfind("REPORT~", 0), 0u);
    EXPECT_EQ(twins.at("REPORT.TXT").substr(twins.at("REPORT.TXT").size() - 4), ".TXT");
    EXPECT_EQ(twins.at("x\\y.tar.gz").rfind("x_y.tar~", 0), 0u);
}

TEST(SubstituteNames, ASubstituteThatIsTakenMovesToTheNextNumber) {
    const std::string first = Substitutes({"Data", "DATA"}).at("DATA");
    const std::string number = first.substr(first.find('~') + 1);
    // A real name spelled like the substitute (in another case) takes its place.
    const auto moved = Substitutes({"Data", "DATA", "data~" + number});
    EXPECT_EQ(moved.at("DATA"), "DATA~" + std::to_string(std::stoi(number) + 1));
    EXPECT_EQ(moved.count("data~" + number), 0u);
}

}  // namespace
