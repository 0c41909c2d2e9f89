// brindle_rc <script.rc> <out.cpp> [-I dir]... [-D name[=value]]... [-M depfile]
#include <cstdio>
#include <fstream>

#include "platform/ui/rc/RcCompiler.h"

static std::string Escape(const std::string& p)
{
    std::string o;
    for (char c : p) {
        if (c == ' ' || c == '#')
            o += '\\';
        if (c == '$')
            o += '$';
        o += c;
    }
    return o;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: brindle_rc script.rc out.cpp [-I dir] [-D name=value] [-M depfile]\n");
        return 2;
    }
    rc::Compiler c;
    std::string depfile;
    for (int i = 3; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "-I" || a == "-D" || a == "-M") && i + 1 < argc) {
            std::string v = argv[++i];
            if (a == "-I")
                c.includeDirs.push_back(v);
            else if (a == "-M")
                depfile = v;
            else {
                size_t eq = v.find('=');
                // Without '=', substr up to npos keeps the whole text as the name; "A=" gives A an
                // empty value.
                c.defines[v.substr(0, eq)] = eq == std::string::npos ? "1" : v.substr(eq + 1);
            }
        } else {
            std::fprintf(stderr, "brindle_rc: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    try {
        c.Compile(argv[1]);
    } catch (const rc::Error& e) {
        std::fprintf(stderr, "%s: error: %s\n", argv[1], e.what());
        return 1;
    }
    std::string out = argv[2];
    std::string tmp = out + ".tmp";
    {
        // This scope closes the stream before the rename moves the file.
        std::ofstream f(tmp, std::ios::binary);
        f << c.GenerateSource(argv[1]);
        if (!f) {
            std::fprintf(stderr, "brindle_rc: cannot write %s\n", tmp.c_str());
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::fprintf(stderr, "brindle_rc: cannot write %s\n", out.c_str());
        return 1;
    }
    if (!depfile.empty()) {
        std::ofstream d(depfile);
        d << Escape(out) << ":";
        for (const std::string& in : c.Inputs())
            d << " \\\n  " << Escape(in);
        d << "\n";
    }
    return 0;
}
