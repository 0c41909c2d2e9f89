// Preprocessor, tokenizer, statement parser and source generator of the
// resource compiler.
#include "platform/ui/rc/RcCompiler.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/core/VersionBlock.h"
#include "platform/ui/res/ResFormat.h"

namespace rc
{
namespace
{
std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 32);
    return s;
}

bool IdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IdentChar(char c) { return IdentStart(c) || (c >= '0' && c <= '9'); }

std::string DirOf(const std::string& p)
{
    size_t s = p.find_last_of('/');
    return s == std::string::npos ? std::string(".") : p.substr(0, s);
}

std::string Slashes(std::string p)
{
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

bool Exists(const std::string& p)
{
    std::ifstream f(p, std::ios::binary);
    return f.good();
}

// Headers of the original platform that scripts include for their
// constants, which this compiler knows itself.
bool PlatformHeader(const std::string& name)
{
    static const char* known[] = {"afxres.h", "winres.h", "windows.h", "winresrc.h", "commctrl.h", "winuser.h",
                                  "afxres.rc", "afxprint.rc", "afxolecl.rc", "afxolesv.rc", "afxdb.rc",
                                  "l.chs/afxres.rc", "l.chs\\afxres.rc", "verrsrc.h", "winver.h", "dlgs.h"};
    std::string n = name;
    std::transform(n.begin(), n.end(), n.begin(), [](char c) { return (char)std::tolower((unsigned char)c); });
    for (const char* k : known)
        if (n == k || (n.size() > strlen(k) && n.compare(n.size() - strlen(k), strlen(k), k) == 0 &&
                       (n[n.size() - strlen(k) - 1] == '/' || n[n.size() - strlen(k) - 1] == '\\')))
            return true;
    return false;
}

const int kWS_CHILD_VISIBLE = 0x50000000;
const int kWS_CHILD = 0x40000000;
const long WS_TABSTOP = 0x10000, WS_GROUP = 0x20000, WS_BORDER = 0x800000;
} // namespace

std::string Utf8ToGbk(const std::string& s)
{
    bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return (unsigned char)c < 0x80; });
    if (ascii)
        return s;
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == (iconv_t)-1)
        throw Error("no GBK converter");
    std::string out(s.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(s.data());
    size_t inLeft = s.size();
    char* o = out.data();
    size_t oLeft = out.size();
    size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    iconv_close(cd);
    if (r == (size_t)-1)
        throw Error("text has a character outside GBK (or is not UTF-8)");
    out.resize(out.size() - oLeft);
    return out;
}

std::string Compiler::ReadFileText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        throw Error(path + ": cannot open");
    m_inputs.insert(path);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string t = ss.str();
    if (t.size() >= 3 && (unsigned char)t[0] == 0xEF && (unsigned char)t[1] == 0xBB && (unsigned char)t[2] == 0xBF)
        t.erase(0, 3);
    return t;
}

std::string Compiler::FindInclude(const std::string& name, const std::string& from) const
{
    std::string n = Slashes(name);
    if (!n.empty() && n[0] == '/')
        return Exists(n) ? n : std::string();
    std::vector<std::string> dirs{DirOf(from)};
    dirs.insert(dirs.end(), includeDirs.begin(), includeDirs.end());
    for (const std::string& d : dirs)
        if (Exists(d + "/" + n))
            return d + "/" + n;
    return std::string();
}

void Compiler::Compile(const std::string& path)
{
    m_baseDir = DirOf(path);
    defines.emplace("RC_INVOKED", "1");
    defines.emplace("_WIN32", "1");
    defines.emplace("WIN32", "1");
    Preprocess(path, false, 0);
    Token end;
    end.kind = Token::End;
    end.file = path;
    m_toks.push_back(end);
    m_pos = 0;
    while (Peek().kind != Token::End)
        Statement();
    // String tables: 16 strings a block, named block number + 1.
    for (auto& [block, entries] : m_strings) {
        std::vector<uint8_t> data;
        for (int i = 0; i < 16; ++i) {
            auto it = entries.find(i);
            std::string s = it == entries.end() ? std::string() : it->second;
            data.push_back((uint8_t)s.size());
            data.push_back((uint8_t)(s.size() >> 8));
            data.insert(data.end(), s.begin(), s.end());
            data.push_back(0);
        }
        Add(6, "", block + 1, "", data);
    }
}

// ---- preprocessor ---------------------------------------------------------------
void Compiler::Preprocess(const std::string& path, bool headerOnly, int depth)
{
    if (depth > 16)
        throw Error(path + ": includes nest too deeply");
    std::string text = ReadFileText(path);
    struct Cond
    {
        bool active, taken, parent;
    };
    std::vector<Cond> conds;
    auto active = [&] { return conds.empty() || conds.back().active; };
    bool inComment = false;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        int startLine = lineNo;
        while (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        while (!raw.empty() && raw.back() == '\\') {
            std::string more;
            if (!std::getline(in, more))
                break;
            ++lineNo;
            while (!more.empty() && more.back() == '\r')
                more.pop_back();
            raw.pop_back();
            raw += more;
        }
        // Comments out, strings kept.
        std::string line;
        bool inStr = false;
        for (size_t i = 0; i < raw.size(); ++i) {
            char c = raw[i];
            if (inComment) {
                if (c == '*' && i + 1 < raw.size() && raw[i + 1] == '/')
                    inComment = false, ++i;
                continue;
            }
            if (inStr) {
                line += c;
                if (c == '\\' && i + 1 < raw.size())
                    line += raw[++i];
                else if (c == '"')
                    inStr = false;
                continue;
            }
            if (c == '"') {
                inStr = true;
                line += c;
            } else if (c == '/' && i + 1 < raw.size() && raw[i + 1] == '/') {
                break;
            } else if (c == '/' && i + 1 < raw.size() && raw[i + 1] == '*') {
                inComment = true, ++i;
                line += ' ';
            } else {
                line += c;
            }
        }
        size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] == '#') {
            std::string rest = line.substr(first + 1);
            size_t ds = rest.find_first_not_of(" \t");
            rest = ds == std::string::npos ? "" : rest.substr(ds);
            size_t de = 0;
            while (de < rest.size() && IdentChar(rest[de]))
                ++de;
            std::string dir = rest.substr(0, de);
            std::string arg = rest.substr(de);
            size_t as = arg.find_first_not_of(" \t");
            arg = as == std::string::npos ? "" : arg.substr(as);
            while (!arg.empty() && (arg.back() == ' ' || arg.back() == '\t'))
                arg.pop_back();
            auto where = path + ":" + std::to_string(startLine) + ": ";
            if (dir == "ifdef" || dir == "ifndef") {
                bool def = defines.count(arg) || Constants().count(arg);
                bool v = dir == "ifdef" ? def : !def;
                conds.push_back(Cond{active() && v, v, active()});
            } else if (dir == "if") {
                bool v = active() && EvalCondition(arg, path, startLine);
                conds.push_back(Cond{active() && v, v, active()});
            } else if (dir == "elif") {
                if (conds.empty())
                    throw Error(where + "#elif without #if");
                Cond& c = conds.back();
                bool v = !c.taken && c.parent && EvalCondition(arg, path, startLine);
                c.active = c.parent && v;
                c.taken = c.taken || v;
            } else if (dir == "else") {
                if (conds.empty())
                    throw Error(where + "#else without #if");
                Cond& c = conds.back();
                c.active = c.parent && !c.taken;
                c.taken = true;
            } else if (dir == "endif") {
                if (conds.empty())
                    throw Error(where + "#endif without #if");
                conds.pop_back();
            } else if (!active()) {
                // skipped
            } else if (dir == "define") {
                size_t e = 0;
                while (e < arg.size() && IdentChar(arg[e]))
                    ++e;
                std::string name = arg.substr(0, e);
                if (name.empty())
                    throw Error(where + "bad #define");
                if (e < arg.size() && arg[e] == '(')
                    continue;  // function-like macros do not matter to resources
                std::string value = arg.substr(e);
                size_t vs = value.find_first_not_of(" \t");
                defines[name] = vs == std::string::npos ? "" : value.substr(vs);
            } else if (dir == "undef") {
                defines.erase(arg);
            } else if (dir == "include") {
                std::string name;
                if (arg.size() >= 2 && (arg[0] == '"' || arg[0] == '<'))
                    name = arg.substr(1, arg.find(arg[0] == '"' ? '"' : '>', 1) - 1);
                else
                    throw Error(where + "bad #include");
                std::string found = FindInclude(name, path);
                if (found.empty()) {
                    if (PlatformHeader(name))
                        continue;
                    throw Error(where + "cannot find include file " + name);
                }
                std::string lower = found;
                std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
                bool header = lower.size() > 2 && (lower.compare(lower.size() - 2, 2, ".h") == 0 ||
                                                    lower.compare(lower.size() - 4, 4, ".hpp") == 0);
                Preprocess(found, header, depth + 1);
            } else if (dir == "error") {
                throw Error(where + "#error " + arg);
            }
            // #pragma, #line and others change nothing here.
            continue;
        }
        if (!active() || headerOnly)
            continue;
        Tokenize(line, path, startLine, m_toks);
    }
    if (!conds.empty())
        throw Error(path + ": #if without #endif");
}

bool Compiler::EvalCondition(const std::string& expr, const std::string& file, int line)
{
    // defined(X) and defined X first, then the usual expansion.
    std::string e;
    for (size_t i = 0; i < expr.size();) {
        if (expr.compare(i, 7, "defined") == 0 && (i + 7 >= expr.size() || !IdentChar(expr[i + 7])) &&
            (i == 0 || !IdentChar(expr[i - 1]))) {
            size_t j = i + 7;
            while (j < expr.size() && (expr[j] == ' ' || expr[j] == '('))
                ++j;
            size_t k = j;
            while (k < expr.size() && IdentChar(expr[k]))
                ++k;
            std::string name = expr.substr(j, k - j);
            while (k < expr.size() && (expr[k] == ' ' || expr[k] == ')'))
                ++k;
            e += defines.count(name) || Constants().count(name) ? " 1 " : " 0 ";
            i = k;
        } else {
            e += expr[i++];
        }
    }
    std::vector<Token> toks;
    Tokenize(e, file, line, toks);
    Token end;
    end.file = file;
    end.line = line;
    toks.push_back(end);
    std::swap(toks, m_toks);
    size_t pos = m_pos;
    m_pos = 0;
    m_inCondition = true;
    long v = 0;
    try {
        v = Expr();
    } catch (...) {
        std::swap(toks, m_toks);
        m_pos = pos;
        m_inCondition = false;
        throw;
    }
    std::swap(toks, m_toks);
    m_pos = pos;
    m_inCondition = false;
    return v != 0;
}

void Compiler::Tokenize(const std::string& text, const std::string& file, int line, std::vector<Token>& out)
{
    size_t i = 0, n = text.size();
    auto fail = [&](const std::string& m) { throw Error(file + ":" + std::to_string(line) + ": " + m); };
    while (i < n) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        Token t;
        t.file = file;
        t.line = line;
        if (c == '"' || ((c == 'L' || c == 'l') && i + 1 < n && text[i + 1] == '"')) {
            if (c != '"')
                ++i;
            ++i;
            std::string s;
            for (;;) {
                if (i >= n)
                    fail("unterminated string");
                char d = text[i++];
                if (d == '"') {
                    if (i < n && text[i] == '"') {
                        s += '"';
                        ++i;
                        continue;
                    }
                    break;
                }
                if (d == '\\' && i < n) {
                    char x = text[i++];
                    switch (x) {
                    case 'n': s += '\n'; break;
                    case 't': s += '\t'; break;
                    case 'r': s += '\r'; break;
                    case 'a': s += '\a'; break;
                    case 'b': s += '\b'; break;
                    case '\\': s += '\\'; break;
                    case '"': s += '"'; break;
                    case '\'': s += '\''; break;
                    case 'x': {
                        int v = 0, k = 0;
                        while (k < 2 && i < n && isxdigit((unsigned char)text[i]))
                            v = v * 16 + (isdigit((unsigned char)text[i]) ? text[i] - '0' : (tolower(text[i]) - 'a' + 10)),
                            ++i, ++k;
                        s += (char)v;
                        break;
                    }
                    default:
                        if (x >= '0' && x <= '7') {
                            int v = x - '0', k = 1;
                            while (k < 3 && i < n && text[i] >= '0' && text[i] <= '7')
                                v = v * 8 + (text[i++] - '0'), ++k;
                            s += (char)v;
                        } else {
                            s += '\\';
                            s += x;
                        }
                    }
                    continue;
                }
                s += d;
            }
            t.kind = Token::String;
            try {
                t.text = Utf8ToGbk(s);
            } catch (const Error& e) {
                fail(e.what());
            }
            out.push_back(t);
            continue;
        }
        if (isdigit((unsigned char)c)) {
            size_t j = i;
            long v = 0;
            if (c == '0' && j + 1 < n && (text[j + 1] == 'x' || text[j + 1] == 'X')) {
                j += 2;
                while (j < n && isxdigit((unsigned char)text[j])) {
                    char h = text[j++];
                    v = v * 16 + (isdigit((unsigned char)h) ? h - '0' : tolower(h) - 'a' + 10);
                }
            } else {
                while (j < n && isdigit((unsigned char)text[j]))
                    v = v * 10 + (text[j++] - '0');
            }
            while (j < n && (text[j] == 'L' || text[j] == 'l' || text[j] == 'U' || text[j] == 'u')) {
                if (text[j] == 'L' || text[j] == 'l')
                    t.isLong = true;
                ++j;
            }
            t.kind = Token::Number;
            t.value = v;
            t.text = text.substr(i, j - i);
            out.push_back(t);
            i = j;
            continue;
        }
        if (IdentStart(c)) {
            size_t j = i;
            // File names may be written without quotes (res\app.ico).
            while (j < n && (IdentChar(text[j]) || text[j] == '.' || text[j] == '\\' || text[j] == '/'))
                ++j;
            std::string word = text.substr(i, j - i);
            i = j;
            auto def = defines.find(word);
            if (def != defines.end() && m_expanding.count(word) == 0 && m_expanding.size() < 32) {
                m_expanding.insert(word);
                Tokenize(def->second, file, line, out);
                m_expanding.erase(word);
                continue;
            }
            t.kind = Token::Ident;
            t.text = word;
            out.push_back(t);
            continue;
        }
        static const char* two[] = {"&&", "||", "==", "!=", "<=", ">=", "<<", ">>"};
        t.kind = Token::Punct;
        bool done = false;
        for (const char* p : two)
            if (text.compare(i, 2, p) == 0) {
                t.text = p;
                i += 2;
                done = true;
                break;
            }
        if (!done) {
            if (!strchr(",|&~+-*/()<>!={}%^", c))
                fail(std::string("unexpected character '") + c + "'");
            t.text = std::string(1, c);
            ++i;
        }
        out.push_back(t);
    }
}

// ---- parser primitives ------------------------------------------------------------
const Compiler::Token& Compiler::Peek(int k)
{
    size_t p = std::min(m_pos + (size_t)k, m_toks.size() - 1);
    return m_toks[p];
}

Compiler::Token Compiler::Next()
{
    Token t = Peek();
    if (m_pos < m_toks.size() - 1)
        ++m_pos;
    return t;
}

bool Compiler::IsIdent(const char* word, int k)
{
    const Token& t = Peek(k);
    return t.kind == Token::Ident && Upper(t.text) == word;
}

bool Compiler::Accept(const char* w)
{
    const Token& t = Peek();
    if ((t.kind == Token::Punct && t.text == w) || (t.kind == Token::Ident && Upper(t.text) == w)) {
        Next();
        return true;
    }
    return false;
}

void Compiler::Expect(const char* w)
{
    if (!Accept(w))
        Fail(std::string("expected '") + w + "'");
}

void Compiler::Fail(const std::string& msg)
{
    const Token& t = Peek();
    std::string near = t.kind == Token::End ? "end of file" : "'" + t.text + "'";
    throw Error(t.file + ":" + std::to_string(t.line) + ": " + msg + " near " + near);
}

long Compiler::Expr() { return ExprOr(); }

long Compiler::ExprOr()
{
    long v = ExprAnd();
    for (;;) {
        if (Accept("|"))
            v |= ExprAnd();
        else if (Accept("||")) {
            long r = ExprAnd();
            v = (v || r) ? 1 : 0;
        } else
            return v;
    }
}

long Compiler::ExprAnd()
{
    long v = ExprAdd();
    for (;;) {
        if (Accept("&"))
            v &= ExprAdd();
        else if (Accept("&&")) {
            long r = ExprAdd();
            v = (v && r) ? 1 : 0;
        } else if (Accept("=="))
            v = v == ExprAdd();
        else if (Accept("!="))
            v = v != ExprAdd();
        else if (Accept("<"))
            v = v < ExprAdd();
        else if (Accept(">"))
            v = v > ExprAdd();
        else if (Accept("<="))
            v = v <= ExprAdd();
        else if (Accept(">="))
            v = v >= ExprAdd();
        else
            return v;
    }
}

long Compiler::ExprAdd()
{
    long v = ExprMul();
    for (;;) {
        if (Accept("+"))
            v += ExprMul();
        else if (Accept("-"))
            v -= ExprMul();
        else
            return v;
    }
}

long Compiler::ExprMul()
{
    long v = ExprUnary();
    for (;;) {
        if (Accept("*"))
            v *= ExprUnary();
        else if (Accept("/")) {
            long d = ExprUnary();
            if (!d)
                Fail("division by zero");
            v /= d;
        } else if (Accept("<<"))
            v <<= ExprUnary();
        else if (Accept(">>"))
            v >>= ExprUnary();
        else
            return v;
    }
}

long Compiler::ExprUnary()
{
    if (Accept("-"))
        return -ExprUnary();
    if (Accept("+"))
        return ExprUnary();
    if (Accept("~"))
        return ~ExprUnary();
    if (Accept("!"))
        return !ExprUnary();
    if (Accept("(")) {
        long v = Expr();
        Expect(")");
        return v;
    }
    const Token& t = Peek();
    if (t.kind == Token::Number) {
        long v = t.value;
        Next();
        return v;
    }
    if (t.kind == Token::Ident) {
        auto it = Constants().find(t.text);
        if (it != Constants().end()) {
            Next();
            return it->second;
        }
        if (m_inCondition) {
            Next();
            return 0;
        }
        Fail("unknown name");
    }
    Fail("expected a number");
}

// Style words: NOT clears the bits that follow it, everything else is or-ed
// into the control's default style.
long Compiler::Style(long initial)
{
    long v = initial;
    do {
        if (Accept("NOT"))
            v &= ~ExprAnd();
        else
            v |= ExprAnd();
    } while (Accept("|"));
    return v;
}

bool Compiler::AtBlockStart() { return IsIdent("BEGIN") || (Peek().kind == Token::Punct && Peek().text == "{"); }
bool Compiler::AtBlockEnd() { return IsIdent("END") || (Peek().kind == Token::Punct && Peek().text == "}"); }

void Compiler::SkipBlock()
{
    if (!AtBlockStart())
        Fail("expected BEGIN");
    int depth = 0;
    do {
        if (Peek().kind == Token::End)
            Fail("unterminated block");
        if (AtBlockStart())
            ++depth;
        else if (AtBlockEnd())
            --depth;
        Next();
    } while (depth > 0);
}

std::string Compiler::StringValue()
{
    if (Peek().kind != Token::String)
        Fail("expected a string");
    return Next().text;
}

bool Compiler::OptionalComma() { return Accept(","); }

void Compiler::NameOf(const Token& t, int* id, std::string* name)
{
    *id = 0;
    name->clear();
    if (t.kind == Token::Number) {
        *id = (int)(t.value & 0xFFFF);
    } else if (t.kind == Token::Ident || t.kind == Token::String) {
        auto it = Constants().find(t.text);
        if (t.kind == Token::Ident && it != Constants().end())
            *id = (int)(it->second & 0xFFFF);
        else
            *name = Upper(t.text);
    } else {
        m_pos--;
        Fail("expected a resource name");
    }
}

void Compiler::Add(int typeId, const std::string& typeName, int id, const std::string& name, std::vector<uint8_t> data)
{
    for (const Resource& r : m_res)
        if (r.typeId == typeId && r.typeName == typeName && r.id == id && r.name == name)
            throw Error("duplicate resource " + (name.empty() ? std::to_string(id) : name) + " of type " +
                        (typeName.empty() ? std::to_string(typeId) : typeName));
    Resource r;
    r.typeId = typeId, r.typeName = typeName, r.id = id, r.name = name, r.data = std::move(data);
    m_res.push_back(std::move(r));
}

std::vector<uint8_t> Compiler::ReadBinary(const std::string& file)
{
    std::string found = FindInclude(file, m_baseDir + "/x");
    if (found.empty())
        Fail("cannot find file " + file);
    std::ifstream f(found, std::ios::binary);
    m_inputs.insert(found);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> Compiler::RawData()
{
    std::vector<uint8_t> out;
    Next();  // BEGIN
    while (!AtBlockEnd()) {
        if (Peek().kind == Token::End)
            Fail("unterminated block");
        if (Peek().kind == Token::String) {
            std::string s = Next().text;
            out.insert(out.end(), s.begin(), s.end());
        } else {
            bool isLong = Peek().isLong;
            long v = Expr();
            out.push_back((uint8_t)v);
            out.push_back((uint8_t)(v >> 8));
            if (isLong) {
                out.push_back((uint8_t)(v >> 16));
                out.push_back((uint8_t)(v >> 24));
            }
        }
        OptionalComma();
    }
    Next();
    return out;
}

// ---- statements ---------------------------------------------------------------------
static bool MemoryOption(const std::string& w)
{
    static const char* opts[] = {"MOVEABLE", "FIXED", "PURE", "IMPURE", "PRELOAD", "LOADONCALL", "DISCARDABLE",
                                 "SHARED", "NONSHARED"};
    for (const char* o : opts)
        if (w == o)
            return true;
    return false;
}

// The type number of a resource kept as a file's bytes (or a block of raw
// data), by its keyword; 0 for any other keyword.
static int FileResourceType(const std::string& keyword)
{
    static const struct {
        const char* keyword;
        int typeId;
    } types[] = {{"BITMAP", 2}, {"ICON", 14}, {"CURSOR", 12}, {"RCDATA", 10}, {"HTML", 23},
                 {"MANIFEST", 24}, {"FONT", 8}, {"MESSAGETABLE", 11}, {"DLGINIT", 240}};
    for (const auto& t : types)
        if (keyword == t.keyword)
            return t.typeId;
    return 0;
}

void Compiler::Statement()
{
    if (Accept("LANGUAGE")) {
        Expr();
        Expect(",");
        Expr();
        return;
    }
    if (IsIdent("STRINGTABLE")) {
        Next();
        StringTable();
        return;
    }
    Token nameTok = Next();
    int id;
    std::string name;
    NameOf(nameTok, &id, &name);
    Token typeTok = Next();
    std::string type = typeTok.kind == Token::Ident || typeTok.kind == Token::String ? Upper(typeTok.text) : "";
    while (Peek().kind == Token::Ident && MemoryOption(Upper(Peek().text)))
        Next();
    if (type == "DIALOG" || type == "DIALOGEX")
        Dialog(id, name, type == "DIALOGEX");
    else if (type == "MENU" || type == "MENUEX")
        Menu(id, name, type == "MENUEX");
    else if (type == "ACCELERATORS")
        Accelerators(id, name);
    else if (type == "VERSIONINFO")
        VersionInfo(id, name);
    else if (type == "TOOLBAR")
        Toolbar(id, name);
    else if (type == "TEXTINCLUDE" || type == "DESIGNINFO" || type == "GUIDELINES") {
        if (AtBlockStart())
            SkipBlock();
        else
            Next();
    } else if (int typeId = FileResourceType(type))
        FileResource(typeId, "", id, name);
    else if (typeTok.kind == Token::Number)
        FileResource((int)typeTok.value, "", id, name);
    else if (!type.empty())
        FileResource(0, type, id, name);
    else {
        m_pos--;
        Fail("expected a resource type");
    }
}

void Compiler::FileResource(int typeId, const std::string& typeName, int id, const std::string& name)
{
    std::vector<uint8_t> data;
    if (AtBlockStart()) {
        data = RawData();
    } else {
        Token f = Next();
        if (f.kind != Token::String && f.kind != Token::Ident)
            Fail("expected a file name");
        data = ReadBinary(Slashes(f.text));
        if (typeId == 2) {
            // A bitmap resource is the file without its 14-byte header.
            if (data.size() < 14 + 12 || data[0] != 'B' || data[1] != 'M')
                throw Error(f.file + ":" + std::to_string(f.line) + ": " + f.text + " is not a .bmp file");
            data.erase(data.begin(), data.begin() + 14);
        }
        if ((typeId == 14 || typeId == 12) && (data.size() < 6 || data[0] || data[1] || data[2] != (typeId == 14 ? 1 : 2)))
            throw Error(f.file + ":" + std::to_string(f.line) + ": " + f.text + " is not an " +
                        (typeId == 14 ? ".ico" : ".cur") + " file");
    }
    Add(typeId, typeName, id, name, std::move(data));
}

void Compiler::StringTable()
{
    while (!AtBlockStart()) {
        if (Peek().kind == Token::End)
            Fail("expected BEGIN");
        if (Accept("LANGUAGE")) {
            Expr();
            Expect(",");
            Expr();
        } else if (Accept("CHARACTERISTICS") || Accept("VERSION")) {
            Expr();
        } else {
            Next();  // memory options
        }
    }
    Next();
    while (!AtBlockEnd()) {
        if (Peek().kind == Token::End)
            Fail("unterminated STRINGTABLE");
        long id = Expr() & 0xFFFF;
        OptionalComma();
        std::string s = StringValue();
        auto& block = m_strings[(int)(id >> 4)];
        if (block.count((int)(id & 15)))
            Fail("duplicate string id " + std::to_string(id));
        block[(int)(id & 15)] = s;
    }
    Next();
}

void Compiler::Dialog(int id, const std::string& name, bool ex)
{
    resfmt::Writer w;
    long x = Expr();
    OptionalComma();
    long y = Expr();
    OptionalComma();
    long cx = Expr();
    OptionalComma();
    long cy = Expr();
    if (ex && Accept(","))
        Expr();  // help id
    long style = 0x80000000L | 0x00800000L | 0x00080000L;  // WS_POPUP | WS_BORDER | WS_SYSMENU
    long exStyle = 0;
    bool styleSet = false, hasCaption = false, hasFont = false;
    std::string caption, menu, cls, face;
    long fontSize = 0, weight = 0, italic = 0, charset = 1;
    while (!AtBlockStart()) {
        if (Peek().kind == Token::End)
            Fail("expected BEGIN");
        if (Accept("STYLE")) {
            style = Style(0);
            styleSet = true;
        } else if (Accept("EXSTYLE")) {
            exStyle = Style(0);
        } else if (Accept("CAPTION")) {
            caption = StringValue();
            hasCaption = true;
        } else if (Accept("FONT")) {
            fontSize = Expr();
            Expect(",");
            face = StringValue();
            hasFont = true;
            if (Accept(",")) {
                weight = Expr();
                if (Accept(",")) {
                    italic = Expr();
                    if (Accept(","))
                        charset = Expr();
                }
            }
        } else if (Accept("MENU")) {
            Token t = Next();
            int mid;
            std::string mname;
            NameOf(t, &mid, &mname);
            menu = mname.empty() ? "#" + std::to_string(mid) : mname;
        } else if (Accept("CLASS")) {
            Token t = Next();
            cls = t.kind == Token::Number ? "#" + std::to_string(t.value) : t.text;
        } else if (Accept("LANGUAGE")) {
            Expr();
            Expect(",");
            Expr();
        } else if (Accept("CHARACTERISTICS") || Accept("VERSION")) {
            Expr();
        } else {
            Fail("unknown dialog option");
        }
    }
    (void)styleSet;
    if (hasCaption)
        style |= 0x00C00000L;  // WS_CAPTION
    if (hasFont)
        style |= 0x40;  // DS_SETFONT
    Next();

    struct Item
    {
        std::string cls, text;
        long textId = -1, id = 0, style = 0, exStyle = 0, help = 0, x = 0, y = 0, cx = 0, cy = 0;
    };
    std::vector<Item> items;
    auto textArg = [&](Item& it) {
        if (Peek().kind == Token::String) {
            it.text = Next().text;
        } else {
            const Token& t = Peek();
            if (t.kind == Token::Ident && !Constants().count(t.text)) {
                it.text = Upper(Next().text);  // a named icon
            } else {
                it.textId = Expr() & 0xFFFF;
                it.text = "#" + std::to_string(it.textId);
            }
        }
        OptionalComma();
    };
    auto geometry = [&](Item& it, bool size) {
        it.x = Expr();
        OptionalComma();
        it.y = Expr();
        if (size) {
            OptionalComma();
            it.cx = Expr();
            OptionalComma();
            it.cy = Expr();
        }
    };
    // A control's default style holds WS_CHILD and WS_VISIBLE, so that
    // "NOT WS_VISIBLE" makes a control that starts hidden.
    auto tail = [&](Item& it, long def) {
        def |= kWS_CHILD_VISIBLE;
        it.style = def;
        if (Accept(",")) {
            it.style = Style(def);
            if (Accept(",")) {
                it.exStyle = Expr();
                if (ex && Accept(","))
                    it.help = Expr();
            }
        }
    };
    struct Short
    {
        const char* word;
        const char* cls;
        long style;
        bool hasText;
    };
    static const Short shorts[] = {
        {"LTEXT", "STATIC", 0 | WS_GROUP, true},
        {"RTEXT", "STATIC", 2 | WS_GROUP, true},
        {"CTEXT", "STATIC", 1 | WS_GROUP, true},
        {"PUSHBUTTON", "BUTTON", 0 | WS_TABSTOP, true},
        {"DEFPUSHBUTTON", "BUTTON", 1 | WS_TABSTOP, true},
        {"PUSHBOX", "BUTTON", 0xA | WS_TABSTOP, true},
        {"CHECKBOX", "BUTTON", 2 | WS_TABSTOP, true},
        {"AUTOCHECKBOX", "BUTTON", 3 | WS_TABSTOP, true},
        {"STATE3", "BUTTON", 5 | WS_TABSTOP, true},
        {"AUTO3STATE", "BUTTON", 6 | WS_TABSTOP, true},
        {"RADIOBUTTON", "BUTTON", 4 | WS_TABSTOP, true},
        {"AUTORADIOBUTTON", "BUTTON", 9 | WS_TABSTOP, true},
        {"GROUPBOX", "BUTTON", 7, true},
        {"EDITTEXT", "EDIT", 0 | WS_BORDER | WS_TABSTOP, false},
        {"COMBOBOX", "COMBOBOX", 1 | WS_TABSTOP, false},
        {"LISTBOX", "LISTBOX", 1 | WS_BORDER, false},
        {"SCROLLBAR", "SCROLLBAR", 0, false},
    };
    while (!AtBlockEnd()) {
        if (Peek().kind == Token::End)
            Fail("unterminated dialog");
        Token kw = Next();
        std::string word = Upper(kw.text);
        Item it;
        const Short* sh = nullptr;
        for (const Short& s : shorts)
            if (word == s.word)
                sh = &s;
        if (sh) {
            it.cls = sh->cls;
            if (sh->hasText)
                textArg(it);
            it.id = Expr();
            OptionalComma();
            geometry(it, true);
            if (word == "COMBOBOX") {
                // The default kind CBS_SIMPLE holds only when the style names
                // none: CBS_DROPDOWN (2) must not become CBS_DROPDOWNLIST (3).
                tail(it, WS_TABSTOP);
                if ((it.style & 3) == 0)
                    it.style |= 1;
            } else
                tail(it, sh->style);
        } else if (word == "ICON") {
            it.cls = "STATIC";
            textArg(it);
            it.id = Expr();
            OptionalComma();
            geometry(it, false);
            it.style = 3 | kWS_CHILD_VISIBLE;  // SS_ICON
            if (Accept(",")) {
                it.cx = Expr();
                OptionalComma();
                it.cy = Expr();
                tail(it, 3);
            }
        } else if (word == "CONTROL") {
            textArg(it);
            it.id = Expr();
            OptionalComma();
            Token c = Next();
            std::string cu = Upper(c.text);
            static const char* predefined[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
            it.cls = c.text;
            for (const char* p : predefined)
                if (cu == p)
                    it.cls = p;
            OptionalComma();
            it.style = Style(kWS_CHILD_VISIBLE);
            OptionalComma();
            geometry(it, true);
            if (Accept(",")) {
                it.exStyle = Expr();
                if (ex && Accept(","))
                    it.help = Expr();
            }
        } else {
            m_pos--;
            Fail("unknown control statement");
        }
        it.style |= kWS_CHILD;
        if (ex && AtBlockStart())
            SkipBlock();  // control data
        items.push_back(it);
    }
    Next();

    w.U8(ex ? 1 : 0);
    w.U32((uint32_t)style);
    w.U32((uint32_t)exStyle);
    w.I32((int32_t)x), w.I32((int32_t)y), w.I32((int32_t)(x + cx)), w.I32((int32_t)(y + cy));
    w.Str(caption);
    w.Str(menu);
    w.Str(cls);
    w.Str(face);
    w.I32((int32_t)fontSize);
    w.I32((int32_t)weight);
    w.U8(italic ? 1 : 0);
    w.U8((uint8_t)charset);
    w.U32((uint32_t)items.size());
    for (const Item& it : items) {
        w.Str(it.cls);
        w.Str(it.text);
        w.I32((int32_t)it.textId);
        w.I32((int32_t)(short)it.id);
        w.U32((uint32_t)it.style);
        w.U32((uint32_t)it.exStyle);
        w.U32((uint32_t)it.help);
        w.I32((int32_t)it.x), w.I32((int32_t)it.y), w.I32((int32_t)(it.x + it.cx)), w.I32((int32_t)(it.y + it.cy));
    }
    Add(5, "", id, name, w.Bytes());
}

struct MenuNode
{
    std::string text;
    uint32_t id = 0, flags = 0, type = 0, state = 0;
    std::vector<MenuNode> children;
};

static void WriteMenu(resfmt::Writer& w, const std::vector<MenuNode>& items)
{
    w.U32((uint32_t)items.size());
    for (const MenuNode& m : items) {
        w.Str(m.text);
        w.U32(m.id), w.U32(m.flags), w.U32(m.type), w.U32(m.state);
        WriteMenu(w, m.children);
    }
}

void Compiler::Menu(int id, const std::string& name, bool ex)
{
    std::function<std::vector<MenuNode>(int)> items = [&](int depth) {
        if (depth > resfmt::kMaxMenuDepth)
            Fail("menus nest too deeply");
        if (!AtBlockStart())
            Fail("expected BEGIN");
        Next();
        std::vector<MenuNode> out;
        while (!AtBlockEnd()) {
            if (Peek().kind == Token::End)
                Fail("unterminated menu");
            MenuNode m;
            bool popup = false;
            if (Accept("MENUITEM")) {
                if (Accept("SEPARATOR")) {
                    m.flags = 0x800;
                    m.type = 0x800;
                    out.push_back(m);
                    continue;
                }
            } else if (Accept("POPUP")) {
                popup = true;
            } else {
                Fail("expected MENUITEM or POPUP");
            }
            m.text = StringValue();
            if (ex) {
                if (Accept(",") && !Peek().text.empty() && Peek().text != ",") {
                    m.id = (uint32_t)Expr();
                }
                if (Accept(","))
                    m.type = (uint32_t)Expr();
                if (Accept(","))
                    m.state = (uint32_t)Expr();
                if (popup && Accept(","))
                    Expr();  // help id
                if (m.text.empty() && (m.type & 0x800))
                    m.flags = 0x800;
                if (popup)
                    m.flags |= 0x10;
            } else {
                if (!popup) {
                    OptionalComma();
                    m.id = (uint32_t)Expr();
                }
                for (;;) {
                    OptionalComma();
                    if (Accept("CHECKED"))
                        m.flags |= 0x8;
                    else if (Accept("GRAYED"))
                        m.flags |= 0x1;
                    else if (Accept("INACTIVE"))
                        m.flags |= 0x2;
                    else if (Accept("HELP"))
                        m.flags |= 0x4000;
                    else if (Accept("MENUBARBREAK"))
                        m.flags |= 0x20;
                    else if (Accept("MENUBREAK"))
                        m.flags |= 0x40;
                    else
                        break;
                }
                if (popup)
                    m.flags |= 0x10;
            }
            if (popup)
                m.children = items(depth + 1);
            out.push_back(std::move(m));
        }
        Next();
        return out;
    };
    while (!AtBlockStart()) {
        if (Peek().kind == Token::End)
            Fail("expected BEGIN");
        if (Accept("LANGUAGE")) {
            Expr();
            Expect(",");
            Expr();
        } else {
            Next();
        }
    }
    std::vector<MenuNode> top = items(0);
    resfmt::Writer w;
    w.U8(ex ? 1 : 0);
    WriteMenu(w, top);
    Add(4, "", id, name, w.Bytes());
}

void Compiler::Accelerators(int id, const std::string& name)
{
    while (!AtBlockStart()) {
        if (Peek().kind == Token::End)
            Fail("expected BEGIN");
        Next();
    }
    Next();
    struct Entry
    {
        uint8_t flags;
        uint16_t key, cmd;
    };
    std::vector<Entry> entries;
    while (!AtBlockEnd()) {
        if (Peek().kind == Token::End)
            Fail("unterminated ACCELERATORS");
        Entry e{0, 0, 0};
        std::string keyText;
        bool isString = Peek().kind == Token::String;
        if (isString) {
            keyText = Next().text;
            if (keyText.size() == 2 && keyText[0] == '^') {
                char c = (char)std::toupper((unsigned char)keyText[1]);
                e.key = (uint16_t)(c - 'A' + 1);
                keyText.clear();
            } else if (keyText.size() == 1) {
                e.key = (uint8_t)keyText[0];
            } else {
                Fail("bad accelerator key");
            }
        } else {
            e.key = (uint16_t)Expr();
        }
        Expect(",");
        e.cmd = (uint16_t)Expr();
        bool virt = false;
        while (Accept(",")) {
            for (;;) {
                if (Accept("VIRTKEY"))
                    virt = true;
                else if (Accept("ASCII"))
                    virt = false;
                else if (Accept("NOINVERT"))
                    e.flags |= 0x02;
                else if (Accept("SHIFT"))
                    e.flags |= 0x04;
                else if (Accept("CONTROL"))
                    e.flags |= 0x08;
                else if (Accept("ALT"))
                    e.flags |= 0x10;
                else
                    break;
            }
        }
        if (virt) {
            e.flags |= 0x01;
            if (isString && e.key >= 'a' && e.key <= 'z')
                e.key = (uint16_t)(e.key - 32);  // a virtual key is the upper-case letter
        }
        entries.push_back(e);
    }
    Next();
    resfmt::Writer w;
    w.U32((uint32_t)entries.size());
    for (const Entry& e : entries) {
        w.U8(e.flags);
        w.U16(e.key);
        w.U16(e.cmd);
    }
    Add(9, "", id, name, w.Bytes());
}

void Compiler::VersionInfo(int id, const std::string& name)
{
    uint32_t fv[2] = {0, 0}, pv[2] = {0, 0}, mask = 0, flags = 0, os = 0, type = 0, sub = 0;
    auto quad = [&](uint32_t* out) {
        long a = Expr(), b = 0, c = 0, d = 0;
        if (Accept(",")) {
            b = Expr();
            if (Accept(",")) {
                c = Expr();
                if (Accept(","))
                    d = Expr();
            }
        }
        out[0] = (uint32_t)(((a & 0xFFFF) << 16) | (b & 0xFFFF));
        out[1] = (uint32_t)(((c & 0xFFFF) << 16) | (d & 0xFFFF));
    };
    while (!AtBlockStart()) {
        if (Accept("FILEVERSION"))
            quad(fv);
        else if (Accept("PRODUCTVERSION"))
            quad(pv);
        else if (Accept("FILEFLAGSMASK"))
            mask = (uint32_t)Expr();
        else if (Accept("FILEFLAGS"))
            flags = (uint32_t)Expr();
        else if (Accept("FILEOS"))
            os = (uint32_t)Expr();
        else if (Accept("FILETYPE"))
            type = (uint32_t)Expr();
        else if (Accept("FILESUBTYPE"))
            sub = (uint32_t)Expr();
        else
            Fail("unknown VERSIONINFO statement");
    }
    std::vector<std::pair<std::string, std::string>> values;
    // For the version block: the string tables by their block names under
    // "StringFileInfo" and the language and code-page pairs of
    // "VarFileInfo" "Translation".
    std::vector<versionblock::Table> tables;
    std::vector<uint32_t> translations;
    std::vector<std::string> path;
    auto is = [](const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; };
    std::function<void(int)> block = [&](int depth) {
        if (depth > 8)
            Fail("blocks nest too deeply");
        Next();  // BEGIN
        while (!AtBlockEnd()) {
            if (Peek().kind == Token::End)
                Fail("unterminated VERSIONINFO");
            if (Accept("BLOCK")) {
                path.push_back(StringValue());
                if (path.size() == 2 && is(path[0], "StringFileInfo"))
                    tables.push_back({path[1], {}});
                block(depth + 1);
                path.pop_back();
            } else if (Accept("VALUE")) {
                std::string key = StringValue();
                std::string val;
                std::vector<long> numbers;
                bool text = false;
                while (Accept(",")) {
                    if (Peek().kind == Token::String) {
                        val += Next().text;
                        text = true;
                    } else {
                        numbers.push_back(Expr());
                    }
                }
                while (!val.empty() && val.back() == 0)
                    val.pop_back();
                if (text)
                    values.emplace_back(key, val);
                if (text && path.size() == 2 && is(path[0], "StringFileInfo"))
                    tables.back().entries.emplace_back(key, val);
                if (path.size() == 1 && is(path[0], "VarFileInfo") && is(key, "Translation")) {
                    if (numbers.size() % 2)
                        Fail("Translation needs language and code-page pairs");
                    for (size_t i = 0; i < numbers.size(); i += 2)
                        translations.push_back((uint32_t)((numbers[i] & 0xFFFF) | ((numbers[i + 1] & 0xFFFF) << 16)));
                }
            } else {
                Fail("expected BLOCK or VALUE");
            }
        }
        Next();
    };
    block(0);
    resfmt::Writer w;
    w.U32(fv[0]), w.U32(fv[1]), w.U32(pv[0]), w.U32(pv[1]);
    w.U32(mask), w.U32(flags), w.U32(os), w.U32(type), w.U32(sub);
    w.U32((uint32_t)values.size());
    for (auto& [k, v] : values)
        w.Str(k), w.Str(v);
    Add(16, "", id, name, w.Bytes());
    if (m_versionBlock.empty()) {
        VS_FIXEDFILEINFO fixed = {VS_FFI_SIGNATURE, VS_FFI_STRUCVERSION, fv[0], fv[1], pv[0], pv[1], mask, flags,
                                  os, type, sub, 0, 0};
        m_versionBlock = versionblock::Build(fixed, translations, tables);
        if (m_versionBlock.empty())
            Fail("VERSIONINFO too large");
    }
}

void Compiler::Toolbar(int id, const std::string& name)
{
    long width = Expr();
    Expect(",");
    long height = Expr();
    // The stored form keeps 16-bit sizes and ids: a value that does not fit
    // is an error, never a different bar.
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF)
        Fail("tool bar image size out of range");
    while (!AtBlockStart()) {
        if (Peek().kind == Token::End)
            Fail("expected BEGIN");
        Next();
    }
    Next();
    std::vector<uint16_t> ids;
    while (!AtBlockEnd()) {
        if (Accept("BUTTON")) {
            long id = Expr();
            if (id <= 0 || id > 0xFFFF)
                Fail("tool bar button id out of range");
            ids.push_back((uint16_t)id);
        }
        else if (Accept("SEPARATOR"))
            ids.push_back(0);
        else
            Fail("expected BUTTON or SEPARATOR");
    }
    Next();
    resfmt::Writer w;
    w.U16(1), w.U16((uint16_t)width), w.U16((uint16_t)height), w.U16((uint16_t)ids.size());
    for (uint16_t i : ids)
        w.U16(i);
    Add(241, "", id, name, w.Bytes());
}

// ---- output -------------------------------------------------------------------------
static std::string CString(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')
            out += (char)c;
        else {
            char buf[8];
            snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        }
    }
    return out + "\"";
}

std::string Compiler::GenerateSource(const std::string& scriptName) const
{
    std::ostringstream o;
    o << "// Generated by brindle_rc from " << scriptName << "; do not edit.\n";
    o << "#include \"platform/ui/res/Resources.h\"\n\nnamespace\n{\n";
    for (size_t i = 0; i < m_res.size(); ++i) {
        const auto& d = m_res[i].data;
        o << "const unsigned char r" << i << "[] = {";
        if (d.empty())
            o << "0";
        for (size_t k = 0; k < d.size(); ++k) {
            if (k % 24 == 0)
                o << "\n    ";
            o << (unsigned)d[k] << ",";
        }
        o << "};\n";
    }
    o << "const ResEntry kEntries[] = {\n";
    for (size_t i = 0; i < m_res.size(); ++i) {
        const Resource& r = m_res[i];
        o << "    {" << r.typeId << ", " << (r.typeName.empty() ? "nullptr" : CString(r.typeName)) << ", " << r.id
          << ", " << (r.name.empty() ? "nullptr" : CString(r.name)) << ", r" << i << ", " << r.data.size()
          << "},\n";
    }
    if (m_res.empty())
        o << "    {0, nullptr, 0, nullptr, nullptr, 0},\n";
    o << "};\n";
    if (!m_versionBlock.empty()) {
        // Kept by the compiler and the linker although nothing refers to it.
        o << "__attribute__((section(\"" << versionblock::kSection << "\"), used, retain)) const unsigned char "
          << "kVersionBlock[] = {";
        for (size_t k = 0; k < m_versionBlock.size(); ++k) {
            if (k % 24 == 0)
                o << "\n    ";
            o << (unsigned)m_versionBlock[k] << ",";
        }
        o << "};\n";
    }
    o << "const char kAnchor = 0;\n";
    o << "ResModuleRegistration g_registration(&kAnchor, kEntries, " << m_res.size() << ");\n";
    o << "} // namespace\n";
    return o.str();
}
} // namespace rc
