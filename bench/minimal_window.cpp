// The floor for the start-up figures: an empty Qt Widgets window.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("floor");
    window.resize(640, 480);
    window.show();
    return app.exec();
}
