// Languages from strings files, the active language and localised texts that
// come from data and are formatted with the caller's arguments.
#include "resources/LanguageManager.h"
#include "resources/LocalizedString.h"

#include "common/TestSupport.h"
#include "platform/os/Logger.h"
#include "platform/os/System.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <map>
#include <string>

using namespace KRN;
using Translations = std::map<std::string, std::string>;

namespace {

// Each test gets a temporary resource folder holding a copy of English.strings and, because
// TearDown drops the singleton, a manager that knows no language yet. Tests may therefore
// overwrite the strings file or add translations without affecting one another.
class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The logger may already run from an earlier test in the same process, so it is started
        // only once; HostileTextsArePrintedLiterally reads its file.
        if (!logger.started())
            logger.start(true);
        root = KRN::Test::makeTempDir("localization");
        System::setBundleResourceFolder(root);
        System::setProjectName("Test", "Test");
        // File names are appended to this directly, so the closing slash has to stay.
        languages = root + "/data/Test/languages/";
        KRN::Test::writeFile(languages + "English.strings",
                             KRN::Test::readFile(KRN::Test::testDir() + "/resources/English.strings"));
    }

    void TearDown() override
    {
        // This discards the loaded languages together with the active one.
        // WithoutAnActiveLanguageKeysStandForThemselves depends on it, as it expects no active
        // language before anything was loaded.
        Singleton<LanguageManager>::destroyInstance();
        // Paths worked out from this test's folder must not survive into the next test, which has
        // a folder of its own.
        System::resetCachedPaths();
        System::setBundleResourceFolder("");
    }

    static LanguageManager& manager() { return *Singleton<LanguageManager>::instance(); }

    // Requests the languages for a scope and runs the manager's pass.
    static void loadScene(std::initializer_list<const char*> names, const char* scope = "level")
    {
        for (const char* name : names) {
            // There is no XML element to read from, so the scope is set by hand before the
            // definition is handed over with the request.
            LanguageManager::Def* def = manager().createDefFromXml(nullptr);
            def->scope = FixedSymbolize(scope);
            manager().requestResource(FixedSymbolize(name), def);
        }
        // The pass runs even when no name was given. A loaded language that was not requested for
        // it is unloaded, which is how loadScene({}) empties the manager.
        manager().processRequests();
        // "English" is activated whatever was requested; if it is not loaded, no language is
        // active afterwards.
        manager().activate(FixedSymbolize("English"));
    }

    std::string root, languages;
};

} // namespace

TEST_F(LocalizationTest, StringsFileEntriesCommentsAndMalformedLines)
{
    loadScene({"English"});
    ASSERT_NE(manager().activeLanguage(), nullptr);
    // The whole map is compared, so an entry wrongly made from a comment or a malformed line fails
    // the test just as a missing one does. "Case" and "case" are separate keys.
    const Translations expected = {
        {"title", "Start"},     {"indented", "Leading blanks"}, {"x", "a=b;c"},
        {"exclaim", "Press X"}, {"twice", "second"},            {"apples", "d apples for %s"},
        {"hostile", "n %s %s"}, {"percent", "100"},             {"Case", "upper"},
        {"case", "lower"},      {"last", "no line end"},
    };
    // Punctuation at either end of a key or value is trimmed away, a leading
    // "%" included.
    EXPECT_EQ(manager().activeLanguage()->translations(), expected);
    // Two arguments fill the two "%s". Without arguments the text does not fit, and the next check
    // gets it back unformatted.
    EXPECT_EQ(LocalizedString("hostile", "a", "b"), "n a b");
    EXPECT_EQ(LocalizedString("hostile"), "n %s %s");
}

TEST_F(LocalizationTest, LinesEndingInCarriageReturnsAreRead)
{
    Language language{Language::Def{}};
    // The input mixes "\r\n" line ends, an empty line, a comment and a last entry without a line
    // end. A "\r" left on a line would show up in the compared keys or values.
    const std::string text = "\"crlf\" = \"windows line\";\r\n\r\n// note\r\n\"b\"=\"c\";";
    language.addStrings(text.data(), text.size());
    EXPECT_EQ(language.translations(), (Translations{{"crlf", "windows line"}, {"b", "c"}}));
}

// The ";" that ends an entry comes after its "=": a line whose only ";" is
// inside the key is malformed and skipped, not stored with an empty value.
TEST_F(LocalizationTest, ALineWhoseOnlySemicolonIsInTheKeyIsSkipped)
{
    Language language{Language::Def{}};
    // In the first line the only ";" stands before the "=", so nothing ends the entry. The second
    // line has one inside the key and another at the end, and is read with the key "d;e".
    const std::string text = "\"a;b\" = \"c\"\n\"d;e\" = \"f\";\n";
    language.addStrings(text.data(), text.size());
    EXPECT_EQ(language.translations(), (Translations{{"d;e", "f"}}));
    EXPECT_STREQ(language.translate("a;b"), "a;b");
}

// The trim drops quotes, blanks and end punctuation; an accented letter at
// the end of a value (and its UTF-8 bytes) is a letter and stays.
TEST_F(LocalizationTest, AccentedLettersAtTheEndsStay)
{
    // This replaces the copy made by SetUp and has to come before loadScene, which reads the file.
    KRN::Test::writeFile(languages + "English.strings",
                         KRN::Test::readFile(KRN::Test::testDir() + "/resources/fixtures/accents.strings"));
    loadScene({"English"});
    ASSERT_NE(manager().activeLanguage(), nullptr);
    // The bytes are UTF-8: "Caf\xc3\xa9" ends in the two bytes of one letter. A trim that took
    // bytes above 127 for punctuation would leave "Caf".
    EXPECT_EQ(manager().activeLanguage()->translations(),
              (Translations{{"cafe", "Caf\xc3\xa9"}, {"stopped", "Arr\xc3\xaat\xc3\xa9"},
                            {"\xc3\xa9t\xc3\xa9", "\xc3\x89t\xc3\xa9"}}));
}

TEST_F(LocalizationTest, KeysWithoutTranslationStandForThemselvesAndAreFormatted)
{
    loadScene({"English"});
    EXPECT_EQ(LocalizedString("title"), "Start");
    // The key itself serves as the format when there is no translation, so "%d" takes the 3.
    EXPECT_EQ(LocalizedString("%d lives left", 3), "3 lives left");
    EXPECT_EQ(LocalizedString("Quit?"), "Quit?");
    EXPECT_EQ(std::string(Translate("nosemicolon")), "nosemicolon");
    EXPECT_EQ(std::string(Translate("commented")), "commented");
}

TEST_F(LocalizationTest, TranslationsAreFormattedWithTheCallersArguments)
{
    // Loading directly skips the request pass. The texts are then added by addTranslation, because
    // the trim of a strings file would strip the leading "%" and turn "%d apples" into "d apples".
    Language& english = *manager().load(FixedSymbolize("English"), nullptr);
    manager().activate(FixedSymbolize("English"));
    english.addTranslation("apples", "%d apples for %s");
    english.addTranslation("share", "%5.1f%% done by %s");
    english.addTranslation("percent", "100%%");
    EXPECT_EQ(LocalizedString("apples", 4, "Tarn"), "4 apples for Tarn");
    // "%5.1f" rounds 12.345 to 12.3 and pads it to five characters, hence the leading blank; "%%"
    // prints one percent sign.
    EXPECT_EQ(LocalizedString("share", 12.345, std::string("Kes")), " 12.3% done by Kes");
    EXPECT_EQ(LocalizedString("percent"), "100%");
}

TEST_F(LocalizationTest, HostileTextsArePrintedLiterally)
{
    Language& english = *manager().load(FixedSymbolize("English"), nullptr);
    manager().activate(FixedSymbolize("English"));
    english.addTranslation("hostile", "%n %s %s");
    english.addTranslation("wrong", "%s wins");
    // The log is shared by the tests of the process, so only what is added after this point is
    // searched.
    const size_t logBefore = KRN::Test::readFile(logger.path()).size();

    // In printf "%n" writes through a pointer argument. Here it makes the text unfit for
    // formatting, with or without arguments, and the text is returned as it stands.
    EXPECT_EQ(LocalizedString("hostile"), "%n %s %s");
    EXPECT_EQ(LocalizedString("hostile", "a", "b", "c"), "%n %s %s");
    EXPECT_EQ(LocalizedString("%n %s %s"), "%n %s %s");
    EXPECT_EQ(LocalizedString("wrong", 42), "%s wins") << "a number is no text";
    EXPECT_EQ(LocalizedString("wrong"), "%s wins") << "a missing argument";
    EXPECT_EQ(LocalizedString("wrong", "Kes"), "Kes wins");
    EXPECT_NE(KRN::Test::readFile(logger.path()).substr(logBefore).find("Localized text of hostile does not fit"),
              std::string::npos);
}

TEST_F(LocalizationTest, WithoutAnActiveLanguageKeysStandForThemselves)
{
    EXPECT_EQ(manager().activeLanguage(), nullptr);
    EXPECT_EQ(LocalizedString("title"), "title");
    EXPECT_EQ(LocalizedString("%s", "x"), "x");
}

TEST_F(LocalizationTest, AMissingFileGivesAnEmptyLanguage)
{
    // The folder has no Deutsch.strings. The language still exists after the pass, only without
    // entries, so callers get an object and not null.
    loadScene({"Deutsch"});
    ASSERT_NE(manager().getIfLoaded(FixedSymbolize("Deutsch")), nullptr);
    EXPECT_TRUE(manager().getIfLoaded(FixedSymbolize("Deutsch"))->translations().empty());
    // "English" is not loaded and is the default: nothing is active.
    EXPECT_EQ(manager().activeLanguage(), nullptr);
    EXPECT_EQ(manager().defaultResourceName(), FixedSymbolize("English"));
}

TEST_F(LocalizationTest, LanguageNamesNeverLeaveTheLanguagesFolder)
{
    // The file lies exactly where "../secret" would lead from the languages folder, so a name that
    // got out would be noticed by its "title" entry.
    KRN::Test::writeFile(root + "/data/Test/secret.strings", "\"title\" = \"leaked\";\n");
    for (const char* name : {"../secret", "sub/English", "..", ""})
        EXPECT_TRUE(LanguageManager::stringsPath(FixedSymbolize(name)).empty()) << name;
    Language* language = manager().load(FixedSymbolize("../secret"), nullptr);
    EXPECT_TRUE(language->translations().empty());
    EXPECT_EQ(LanguageManager::stringsPath(FixedSymbolize("English")), languages + "English.strings");
}

TEST_F(LocalizationTest, AStayingLanguageReadsItsFileAgain)
{
    loadScene({"English"});
    KRN::Test::writeFile(languages + "English.strings", "\"title\" = \"Begin\";\n");
    // A second request for a language that is already loaded reads the file anew and replaces the
    // entries; the old ones, such as "indented", are gone.
    loadScene({"English"});
    EXPECT_EQ(manager().activeLanguage()->translations(), (Translations{{"title", "Begin"}}));
    EXPECT_EQ(LocalizedString("title"), "Begin");
}

TEST_F(LocalizationTest, TheActiveLanguageIsForgottenWhenItIsUnloaded)
{
    loadScene({"English"});
    ASSERT_NE(manager().activeLanguage(), nullptr);
    loadScene({}); // a scene that asks for no language
    EXPECT_EQ(manager().getIfLoaded(FixedSymbolize("English")), nullptr);
    EXPECT_EQ(manager().activeLanguage(), nullptr);
    EXPECT_EQ(LocalizedString("title"), "title");
}

TEST_F(LocalizationTest, SavesTheLanguagesOfAScopeSortedByName)
{
    // Each call is one pass, and a language belongs to the scope that asked for it last. The third
    // pass does not ask for Francais, which is unloaded; the fourth moves Italiano and English to
    // the level and brings Deutsch back. So "project" ends up empty and "level" has three, written
    // by name and not in the order of the requests.
    loadScene({"English", "Deutsch"}, "project");
    loadScene({"English", "Deutsch", "Francais"}, "level"); // Deutsch and English now belong to the level
    loadScene({"Italiano", "English"}, "project");
    loadScene({"Italiano", "English", "Deutsch"}, "level");
    TiXmlElement project("resources"), level("resources");
    manager().saveToXml(&project, FixedSymbolize("project"));
    manager().saveToXml(&level, FixedSymbolize("level"));
    auto names = [](const TiXmlElement& parent) {
        std::string all;
        for (const TiXmlElement* e = parent.FirstChildElement(); e; e = e->NextSiblingElement())
            all += std::string(e->Value()) + ":" + e->Attribute("name") + " ";
        return all;
    };
    EXPECT_EQ(names(project), "");
    EXPECT_EQ(names(level), "language:Deutsch language:English language:Italiano ");
}
