// A shared library holding the utility routines, to see the path they report from inside it.
#include <cstring>
#include "frame/Rotinas.h"

extern "C" __attribute__((visibility("default"))) int frame_caminho_probe(char* buf, int size)
{
    const QByteArray path = Rotinas::CaminhoModulo().toLocal8Bit();
    if (size <= path.size()) return -1;
    std::memcpy(buf, path.constData(), size_t(path.size()) + 1);
    return int(path.size());
}
