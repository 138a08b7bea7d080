#include "ui/TVConfigForm.h"

// Stand-in until the window's controls are built.
namespace zorelik {

TForm2::TForm2(const QString& tvPath, const QString& tvTitle, std::function<void()> clickSave,
               QWidget* parent)
    : QWidget(parent), path_(tvPath), title_(tvTitle), clickSave_(std::move(clickSave)) {}
TForm2::~TForm2() = default;
QString TForm2::tvPath() const {
    return path_;
}
QString TForm2::tvTitle() const {
    return title_;
}

}  // namespace zorelik
