#include "common/TestSupport.h"
#include "platform/Logger.h"
#include "utils/XmlUtils.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

using namespace KRN;

namespace {

std::string logText()
{
    if (!logger.started())
        logger.start(true);
    return KRN::Test::readFile(logger.path());
}

std::string printed(const TiXmlDocument& document)
{
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.CStr();
}

} // namespace

TEST(XmlUtils, SavesWithTabsAndLoadsBackTheSameDocument)
{
    std::string path = KRN::Test::makeTempDir("xml-roundtrip") + "/scene.xml";
    TiXmlDocument document(path.c_str());
    auto* root = new TiXmlElement("root");
    document.LinkEndChild(root);
    auto* node = new TiXmlElement("node");
    node->SetAttribute("name", "bird");
    root->LinkEndChild(node);
    auto* component = new TiXmlElement("Spatial2d");
    component->SetAttribute("size", "1.5 2.0");
    node->LinkEndChild(component);
    root->LinkEndChild(new TiXmlElement("node"));

    ASSERT_TRUE(XmlUtils::saveDocument(document));
    EXPECT_EQ(KRN::Test::readFile(path), "<root>\n"
                                    "\t<node name=\"bird\">\n"
                                    "\t\t<Spatial2d size=\"1.5 2.0\" />\n"
                                    "\t</node>\n"
                                    "\t<node />\n"
                                    "</root>\n");

    TiXmlDocument loaded;
    ASSERT_TRUE(XmlUtils::loadDocument(loaded, path.c_str(), true));
    EXPECT_STREQ(loaded.Value(), path.c_str()) << "a loaded document saves back to its file";
    EXPECT_EQ(printed(loaded), printed(document));
    EXPECT_STREQ(loaded.RootElement()->Value(), "root");
}

TEST(XmlUtils, EmptyDocumentHasOnlyTheRootElement)
{
    std::string path = KRN::Test::makeTempDir("xml-empty") + "/empty.xml";
    ASSERT_TRUE(XmlUtils::createEmptyDocument(path.c_str()));
    EXPECT_EQ(KRN::Test::readFile(path), "<root />\n");
    TiXmlDocument loaded;
    ASSERT_TRUE(XmlUtils::loadDocument(loaded, path.c_str(), false));
    ASSERT_NE(loaded.RootElement(), nullptr);
    EXPECT_STREQ(loaded.RootElement()->Value(), "root");
    EXPECT_EQ(loaded.RootElement()->FirstChild(), nullptr);
}

TEST(XmlUtils, MissingFileIsLoggedOnlyWhenAsked)
{
    std::string folder = KRN::Test::makeTempDir("xml-missing");
    std::string quiet = folder + "/quiet.xml";
    std::string loud = folder + "/loud.xml";
    logText();
    TiXmlDocument document;
    EXPECT_FALSE(XmlUtils::loadDocument(document, quiet.c_str(), false));
    EXPECT_FALSE(XmlUtils::loadDocumentFromSaveData(document, loud.c_str(), true));
    std::string log = logText();
    EXPECT_EQ(log.find(quiet), std::string::npos);
    EXPECT_NE(log.find("skipping missing file '" + loud + "'\n"), std::string::npos) << log;
}

TEST(XmlUtils, MalformedSaveDataOnlyReportsFalse)
{
    std::string path = KRN::Test::makeTempDir("xml-bad-save") + "/user.progress.xml";
    KRN::Test::writeFile(path, "<root>\n\t<level name=\"a\">\n</root>\n");
    TiXmlDocument document;
    EXPECT_FALSE(XmlUtils::loadDocumentFromSaveData(document, path.c_str(), true));
}

TEST(XmlUtils, MalformedDataFileIsFatalWithRowAndColumn)
{
    // Forked without exec, so the dying child logs into this process's log file.
    GTEST_FLAG_SET(death_test_style, "fast");
    std::string path = KRN::Test::makeTempDir("xml-bad-data") + "/level.objects.xml";
    KRN::Test::writeFile(path, "<root>\n\t<node name=\"a\">\n</root>\n");
    logText();
    TiXmlDocument document;
    EXPECT_DEATH(XmlUtils::loadDocument(document, path.c_str(), true), "");
    std::string log = logText();
    EXPECT_NE(log.find("\nFATAL ERROR: "), std::string::npos) << log;
    std::string expected = "Error parsing file '" + path + "':\nTinyXML error '";
    size_t at = log.find(expected);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find("' at row 3, col 1!", at), std::string::npos) << log;
}
