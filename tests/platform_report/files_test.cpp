// Files and shell: safe names, blobs, folders, and the argument lists given to desktop programs.
#include <gtest/gtest.h>

#include <cctype>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/core/Files.h"

namespace files = plat::files;

namespace {

// Both texts are UTF-8, as the tests decode them with fromUtf8.
struct NameCase {
    const char* in;
    const char* out;
};

class NormaliseFileName : public ::testing::TestWithParam<NameCase> {};

// Each name is checked twice: by its exact result, and by rules that must hold whatever the table
// says. The last step gives the raw name to pathInFolder and checks that the path stays directly
// in the folder.
TEST_P(NormaliseFileName, KeepsTheNameInsideItsFolder)
{
    const NameCase& c = GetParam();
    const QString out = files::normaliseFileName(QString::fromUtf8(c.in));
    EXPECT_EQ(out, QString::fromUtf8(c.out));
    EXPECT_FALSE(out.contains(u'/'));
    EXPECT_NE(out, "..");
    EXPECT_NE(out, ".");
    QTemporaryDir dir;
    const QString path = files::pathInFolder(dir.path(), QString::fromUtf8(c.in));
    // Both sides are canonical, so a temporary folder reached through a symbolic link still
    // compares equal.
    EXPECT_EQ(QFileInfo(path).absoluteDir().canonicalPath(), QDir(dir.path()).canonicalPath());
}

// Separators and control characters turn into underscores, and dots and spaces at the ends are
// dropped: "../../etc/passwd" first gives ".._.._etc_passwd" and, without its leading dots,
// "_.._etc_passwd". A name with nothing left becomes a single underscore. A leading hyphen stays,
// since the launch functions deal with it by passing absolute paths.
INSTANTIATE_TEST_SUITE_P(
    Names, NormaliseFileName,
    ::testing::Values(NameCase{"NFe 4219.xml", "NFe 4219.xml"}, NameCase{"Ação Ltda.pdf", "Ação Ltda.pdf"},
                      NameCase{"../../etc/passwd", "_.._etc_passwd"}, NameCase{"..", "_"}, NameCase{".", "_"},
                      NameCase{"", "_"}, NameCase{"   ", "_"}, NameCase{".bashrc", "bashrc"},
                      NameCase{"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"}, NameCase{"x\ny\tz\x7f", "x_y_z_"},
                      NameCase{"nota. . ", "nota"}, NameCase{"/", "_"}, NameCase{"-rf", "-rf"}),
    [](const auto& info) {
        // Test names allow only letters, digits and underscores, so the rest is left out. The cast
        // is needed because isalnum is undefined for negative values, which the bytes of accented
        // letters can be. The index keeps names apart that become equal, such as ".." and ".".
        std::string n;
        for (const char* c = info.param.in; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) n += *c;
        return (n.empty() ? std::string("Symbols") : n) + "_" + std::to_string(info.index);
    });

TEST(NormaliseFileName, CutsLongNamesWithoutLeavingATrailingDot)
{
    // The name has 203 characters. A cut at 200 would leave the letters and the dot of the
    // extension, and that dot must go as well.
    const QString name = QString(199, u'a') + QStringLiteral(".pdf");
    const QString out = files::normaliseFileName(name);
    EXPECT_EQ(out, QString(199, u'a'));
}

TEST(Files, BlobRoundTripAndErrorsNameTheFile)
{
    QTemporaryDir dir;
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end: 3 bytes, a space and 6 letters make 10.
    QByteArray blob("\x00\x01\xff binary", 10);
    const QString path = dir.filePath("blob.bin");
    files::writeBlobToFile(blob, path);
    EXPECT_EQ(files::readFileToBlob(path), blob);
    files::writeBlobToFile(QByteArray(), path);   // replaced, not appended
    EXPECT_TRUE(files::readFileToBlob(path).isEmpty());

    const QString missing = dir.filePath("missing.bin");
    try {
        files::readFileToBlob(missing);
        FAIL();
    } catch (const files::FileError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(missing));
    }
    EXPECT_THROW(files::writeBlobToFile(blob, dir.filePath("no/such/folder/x.bin")), files::FileError);
    // The failed write must not have created the missing folders on its way.
    EXPECT_FALSE(QFile::exists(dir.filePath("no")));
}

TEST(Files, FoldersAndWorkstation)
{
    // This one ends in a slash, unlike the paths from specialFolder below, so a file name can be
    // added to it directly.
    EXPECT_TRUE(files::tempFolder().endsWith(u'/'));
    EXPECT_TRUE(QFileInfo(files::tempFolder()).isDir());
    for (auto f : {files::SpecialFolder::Home, files::SpecialFolder::Desktop, files::SpecialFolder::Documents,
                   files::SpecialFolder::UserAppData, files::SpecialFolder::UserLocalData,
                   files::SpecialFolder::UserCache, files::SpecialFolder::CommonAppData,
                   files::SpecialFolder::CommonConfig, files::SpecialFolder::ProgramFiles, files::SpecialFolder::System,
                   files::SpecialFolder::Fonts, files::SpecialFolder::Temp}) {
        const QString p = files::specialFolder(f);
        EXPECT_TRUE(p.startsWith(u'/')) << int(f);
        // The root is the one path that may end in a slash.
        EXPECT_TRUE(p == "/" || !p.endsWith(u'/')) << p.toStdString();
    }
    EXPECT_EQ(files::specialFolder(files::SpecialFolder::Home), QDir::homePath());
    EXPECT_EQ(files::specialFolder(files::SpecialFolder::System), "/usr/bin");
    EXPECT_FALSE(files::workstationName().isEmpty());
    // The test program's own folder.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    EXPECT_EQ(files::executableFolder(), QFileInfo(exe).absolutePath());
}

// Replaces the launcher with one that records the command and reports success, so no desktop
// program starts.
class Launches : public ::testing::Test {
protected:
    void SetUp() override
    {
        files::setLauncher([this](const QString& program, const QStringList& args) {
            // The program comes first and its arguments follow, each as an item of its own.
            calls.push_back(QStringList{program} + args);
            return true;
        });
    }
    // The recorder holds a pointer to this fixture, so it must be gone before the fixture is.
    void TearDown() override { files::setLauncher({}); }
    std::vector<QStringList> calls;
};

TEST_F(Launches, DesktopProgramsGetThePathAsOneAbsoluteArgument)
{
    QTemporaryDir dir;
    // The name holds what a shell would act on: a leading hyphen, spaces, a semicolon and a
    // command substitution. It must arrive unchanged as a single argument, neither quoted nor
    // split.
    const QString odd = dir.filePath("-n nota; rm -rf ~ $(x).pdf");
    ASSERT_TRUE(files::openWithDesktop(odd));
    ASSERT_TRUE(files::printWithDesktop(odd));
    ASSERT_TRUE(files::printWithDesktop(odd, "Fila_2"));
    ASSERT_TRUE(files::printRaw(odd, "matricial"));
    const QString cwd = QDir::currentPath();
    // The relative name is resolved against the current folder, so that folder is set to a known
    // one for this call. It is put back before the temporary folder is removed.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_TRUE(files::openWithDesktop("-relative.pdf"));   // made absolute: never read as an option
    QDir::setCurrent(cwd);
    // Stops here on a wrong count, as the lines below index into the list.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0], QStringList({"xdg-open", odd}));
    EXPECT_EQ(calls[1], QStringList({"lp", odd}));
    EXPECT_EQ(calls[2], QStringList({"lp", "-d", "Fila_2", odd}));
    // The raw option tells the print system to pass the data on without converting it, as needed
    // for text already in a printer's own codes.
    EXPECT_EQ(calls[3], QStringList({"lp", "-d", "matricial", "-o", "raw", odd}));
    EXPECT_EQ(calls[4], QStringList({"xdg-open", QDir(dir.path()).absoluteFilePath("-relative.pdf")}));
    EXPECT_FALSE(files::openWithDesktop(""));
    // An empty path is turned down before the launcher is reached. Made absolute, it would have
    // named the current folder.
    EXPECT_EQ(calls.size(), 5u);
}

} // namespace
