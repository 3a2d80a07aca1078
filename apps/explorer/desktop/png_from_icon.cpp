// Writes the first picture of an icon file as a PNG file: the explorer's desktop icon.
#include <QCoreApplication>
#include <QImage>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // Qt finds its image format plugins through it
    if (argc != 3) {
        std::fprintf(stderr, "usage: png_from_icon ICON.ico OUT.png\n");
        return 2;
    }
    QImage picture;
    if (!picture.load(QString::fromLocal8Bit(argv[1]), "ICO")) {
        std::fprintf(stderr, "png_from_icon: cannot read %s\n", argv[1]);
        return 1;
    }
    if (!picture.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "png_from_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
