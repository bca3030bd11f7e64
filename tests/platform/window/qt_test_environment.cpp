// One application object for the whole test program, made before the first
// test runs (not while the tests are only being listed), with the tests' own
// fonts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// DejaVu Sans as the default and only the fonts setup installs (the
// fontconfig file the build writes beside the test programs), whatever the
// machine's desktop font: a layout then measures the same everywhere.
constexpr char kTestSans[] = "DejaVu Sans";

std::filesystem::path TestFontConfig() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : program.parent_path() / "fonts" / "fonts.conf";
}

class QtApplicationEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    // These tests never need a display, whatever the runner sets.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nor a desktop's theme or font scaling.
    for (const char* name : {"QT_QPA_PLATFORMTHEME", "QT_FONT_DPI", "QT_SCALE_FACTOR"}) qunsetenv(name);
    const std::filesystem::path fonts = TestFontConfig();
    const bool ownFonts = !fonts.empty() && std::filesystem::exists(fonts);
    if (ownFonts) qputenv("FONTCONFIG_FILE", QByteArray::fromStdString(fonts.string()));
    app_ = std::make_unique<QApplication>(argc_, argv_);
    if (!ownFonts) GTEST_SKIP() << "the tests' font configuration " << fonts << " is missing (CMake writes it)";
    const QString family = QFontInfo(QApplication::font()).family();
    if (family != QLatin1String(kTestSans)) {
      GTEST_SKIP() << "the tests' font " << kTestSans << " is not installed (" << family.toStdString()
                   << " in its place): scripts/setup installs fonts-dejavu-core";
    }
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "window-tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace
