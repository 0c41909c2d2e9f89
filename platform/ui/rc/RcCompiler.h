// The resource-script compiler: reads a module's .rc (UTF-8) with its
// header of ids and writes a C++ source that registers every resource
// under the module's handle when the module loads. Texts become GBK.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace rc
{
struct Error : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// One compiled resource: a type and a name, each a number or a text.
struct Resource
{
    int typeId = 0;         // when typeName is empty
    std::string typeName;   // upper case
    int id = 0;             // when name is empty
    std::string name;       // upper case
    std::vector<uint8_t> data;
};

const std::map<std::string, long>& Constants();

class Compiler
{
public:
    std::vector<std::string> includeDirs;
    std::map<std::string, std::string> defines;
    // Reads and compiles `path`; throws Error with "file:line: message".
    void Compile(const std::string& path);
    const std::vector<Resource>& Resources() const { return m_res; }
    // Every file read (the script, its headers, the embedded files).
    const std::set<std::string>& Inputs() const { return m_inputs; }
    std::string GenerateSource(const std::string& scriptName) const;

private:
    struct Token
    {
        enum Kind { End, Ident, Number, String, Punct } kind = End;
        std::string text;  // identifier, punctuation or GBK string bytes
        long value = 0;
        bool isLong = false;
        std::string file;
        int line = 0;
    };

    void Preprocess(const std::string& path, bool headerOnly, int depth);
    void Tokenize(const std::string& text, const std::string& file, int line, std::vector<Token>& out);
    std::string FindInclude(const std::string& name, const std::string& from) const;
    bool EvalCondition(const std::string& expr, const std::string& file, int line);
    std::string ReadFileText(const std::string& path);

    // parser
    const Token& Peek(int k = 0);
    Token Next();
    bool IsIdent(const char* word, int k = 0);
    bool Accept(const char* punctOrWord);
    void Expect(const char* punctOrWord);
    [[noreturn]] void Fail(const std::string& msg);
    long Expr();
    long ExprOr();
    long ExprAnd();
    long ExprAdd();
    long ExprMul();
    long ExprUnary();
    long Style(long initial);
    bool AtBlockStart();
    bool AtBlockEnd();
    void SkipBlock();
    std::string StringValue();
    bool OptionalComma();
    void NameOf(const Token& t, int* id, std::string* name);
    void Statement();
    void StringTable();
    void Dialog(int id, const std::string& name, bool ex);
    void Menu(int id, const std::string& name, bool ex);
    void Accelerators(int id, const std::string& name);
    void VersionInfo(int id, const std::string& name);
    void Toolbar(int id, const std::string& name);
    void FileResource(int typeId, const std::string& typeName, int id, const std::string& name);
    std::vector<uint8_t> RawData();
    std::vector<uint8_t> ReadBinary(const std::string& file);
    void Add(int typeId, const std::string& typeName, int id, const std::string& name, std::vector<uint8_t> data);

    std::vector<Token> m_toks;
    size_t m_pos = 0;
    std::vector<Resource> m_res;
    // The module's version block (platform/core/VersionBlock.h) from its
    // first VERSIONINFO, emitted into the section GetFileVersionInfo reads.
    std::vector<uint8_t> m_versionBlock;
    std::set<std::string> m_inputs;
    std::map<int, std::map<int, std::string>> m_strings;  // block -> index -> text
    std::string m_baseDir;
    bool m_inCondition = false;
    std::set<std::string> m_expanding;
};

// UTF-8 to GBK; throws Error for a character GBK lacks.
std::string Utf8ToGbk(const std::string& s);
} // namespace rc
