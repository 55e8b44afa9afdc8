#include <QApplication>

#include "ops/form1.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(nodaria::kProgramTitle);
    QApplication::setApplicationDisplayName(nodaria::kProgramTitle);
    return 0;
}
