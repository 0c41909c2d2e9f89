// Money and account data: bank transfers and bank balance queries with
// their records, password and mobile-number changes, and the program
// update list and download.
#include <chrono>
#include <cmath>
#include <zlib.h>

#include "sim/SimBusiness.h"
#include "sim/SimPassword.h"

namespace sim
{
namespace
{
using Customer = SimExchange::Customer;
using Transfer = SimExchange::Transfer;

// Milliseconds on the steady clock, which has no fixed calendar origin. The value is good for
// measuring elapsed time, as TransferRecords does with askedAtMs, and changes of the system time
// do not disturb it.
long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Row* FindBank(SimExchange& ex, const std::string& customer, const std::string& bank,
              const std::string& account, const std::string& currency)
{
    for (auto& b : ex.banks)
        if (b.Get(605) == customer && b.Get(692) == bank && (account.empty() || b.Get(693) == account) &&
            (currency.empty() || b.Get(511) == currency))
            return &b;
    return nullptr;
}

// Which passwords the bank asks for a business type (1, 2 or 4).
void BankNeeds(SimExchange& ex, const std::string& bank, const std::string& currency, int type,
               bool& tradePassword, bool& bankPassword, bool& offered)
{
    // A missing table, a missing column or no row for the bank and currency leaves all three
    // false. CheckBankRequest then refuses the request as not offered.
    tradePassword = bankPassword = offered = false;
    auto it = ex.tables.find("tYZZZCS");
    if (it == ex.tables.end())
        return;
    const DictTable& t = it->second;
    int yhdm = t.FieldIndex("YHDM"), bz = t.FieldIndex("BZ"), zj = t.FieldIndex("ZJMMXY"),
        yh = t.FieldIndex("YHMMXY"), yw = t.FieldIndex("ZQYW");
    // A negative index must stop here: cast to size_t below, it would address far outside the row.
    if (yhdm < 0 || bz < 0 || zj < 0 || yh < 0 || yw < 0)
        return;
    for (auto& row : t.Rows())
        if (row[(size_t)yhdm] == bank && row[(size_t)bz] == currency)
        {
            // Each column is a bit mask over the business types. A value of 5 holds bits 1 and 4,
            // so type 4 gives true and type 2 gives false.
            tradePassword = atoi(row[(size_t)zj].c_str()) & type;
            bankPassword = atoi(row[(size_t)yh].c_str()) & type;
            offered = atoi(row[(size_t)yw].c_str()) & type;
            return;
        }
}

// The checks a transfer or a balance query passes: the bank account, the
// business offered, the bank password (910, scrambled) and the trading
// password (714, in the mode of the request's last 781).
Row* CheckBankRequest(SimExchange& ex, Customer& c, const Request& r, int type, Reply& reply)
{
    // The customer number comes from the authorized customer's row, the other keys from the
    // request. Account and currency may be left empty there, in which case the first matching row
    // is taken.
    Row* bank = FindBank(ex, c.row.Get(605), r.items.Get(692), r.items.Get(693), r.items.Get(511));
    // The fund account 716 has no wildcard: an empty one in the request matches only a bank row
    // whose own 716 is empty.
    if (!bank || bank->Get(716) != r.items.Get(716))
    {
        reply.Error(-1, "银行帐号不存在");
        return nullptr;
    }
    bool needTrade, needBank, offered;
    // The bank row's currency is used, because the request may have left 511 empty.
    BankNeeds(ex, bank->Get(692), bank->Get(511), type, needTrade, needBank, offered);
    if (!offered)
    {
        reply.Error(-1, "该银行不提供此项业务");
        return nullptr;
    }
    const std::string* bankPassword = r.items.Find(910);
    // A password that was sent is checked even when the bank does not ask for it. A missing one is
    // refused only when it is needed. The same rule holds for the trading password below, and the
    // error text tells the two cases apart.
    if (bankPassword ? !PasswordMatches(*bankPassword, 1, bank->Named("bankpassword")) : needBank)
    {
        reply.Error(-2, bankPassword ? "银行密码错误" : "请输入银行密码");
        return nullptr;
    }
    const std::string* tradePassword = r.items.Find(714);
    if (tradePassword ? !PasswordMatches(*tradePassword, atoll(LastValue(r, 781).c_str()), c.password)
                      : needTrade)
    {
        reply.Error(-2, tradePassword ? "交易密码错误" : "请输入交易密码");
        return nullptr;
    }
    return bank;
}

// Type 1 moves money from the bank to the fund account, type 2 the other way. The same number
// selects the mask bit in BankNeeds and becomes the record's kind. Requests refused before the
// record is built leave no trace, but a transfer that fails for lack of money is stored with state
// -1.
void BankTransfer(SimExchange& ex, Session& s, const Request& r, Reply& reply, int type)
{
    // Held to the end, because the customer, bank and funds pointers all lead into ex and both
    // balances must change together. The mutex is not recursive, so nothing called from here may
    // lock it again.
    std::lock_guard<std::mutex> g(ex.mutex);
    Customer* c = Authorize(s, r, ex, reply);
    if (!c)
        return;
    double amount = 0;
    if (!ReadNumber(r, 733, amount, "转帐金额", reply))
        return;
    // Written as a negated comparison so that NaN is refused too: each ordered comparison with NaN
    // is false.
    if (!(amount >= 0.000001) || amount > 1e12)
    {
        reply.Error(-1, "转帐金额错误");
        return;
    }
    Row* bank = CheckBankRequest(ex, *c, r, type, reply);
    if (!bank)
        return;
    // The money side is the customer's funds row in the bank account's currency, so no conversion
    // takes place.
    Row* funds = ex.FindFunds(c->row.Get(605), bank->Get(511));
    if (!funds)
    {
        reply.Error(-1, "资金帐户不存在");
        return;
    }
    double bankBalance = strtod(bank->Named("balance").c_str(), nullptr);
    double frozen = 0;
    // The frozen amounts of all the customer's orders are added up. A transfer out may use 709
    // less this sum: 1000.00 with 300.00 frozen leaves 700.00.
    for (auto& o : ex.orders)
        if (o.customer == c->row.Get(605))
            frozen += o.frozen;
    Transfer t;
    // The number is drawn before the balance is checked, so a refused transfer has one as well and
    // shows up under it in TransferRecords.
    t.number = ex.NextNumber("transfer");
    t.customer = c->row.Get(605);
    t.fundAccount = bank->Get(716);
    t.currency = bank->Get(511);
    t.bank = bank->Get(692);
    t.bankAccount = bank->Get(693);
    t.kind = type;
    t.amount = amount;
    t.date = SimExchange::Today();
    t.time = t.doneTime = SimExchange::Now();
    // The 1e-9 absorbs binary rounding, so that moving out exactly the whole balance is not
    // refused. Type 1 is limited by the bank balance, type 2 by the funds that are not frozen.
    if (type == 1 && bankBalance < amount - 1e-9)
    {
        t.state = -1;
        t.text = "银行余额不足";
    }
    else if (type == 2 && funds->GetDouble(709) - frozen < amount - 1e-9)
    {
        t.state = -1;
        t.text = "可取资金不足";
    }
    else
    {
        // The sign is seen from the fund account. With 500.00 in funds and 1000.00 at the bank, an
        // amount of 100 gives 600.00 and 900.00 for type 1, and 400.00 and 1100.00 for type 2.
        double sign = type == 1 ? 1 : -1;
        funds->Set(709, FormatNumber(funds->GetDouble(709) + sign * amount, 2));
        bankBalance -= sign * amount;
        bank->named["balance"] = FormatNumber(bankBalance, 2);
        t.state = 111;
        t.text = "转帐成功";
        // Read back from the row, so the record shows the balance as stored with two decimals, not
        // the unrounded sum.
        t.balance = funds->GetDouble(709);
        // A successful transfer also leaves a fund movement. It must be built after 709 is
        // updated, because 501 carries the balance after the move.
        Row move;
        move.Set(605, t.customer).Set(716, t.fundAccount).Set(511, t.currency);
        move.Set(651, t.date).Set(797, ex.NextNumber("move")).Set(501, funds->Get(709));
        // The amount stands in 9115 for money in or in 9116 for money out, and the other tag gets
        // zero.
        move.Set(9115, FormatNumber(type == 1 ? amount : 0, 2));
        move.Set(9116, FormatNumber(type == 2 ? amount : 0, 2));
        move.Set(730, type == 1 ? "银行转入" : "转出到银行");
        ex.fundMoves.push_back(move);
    }
    // Stored before the state is looked at, so that failed transfers reach the record list too.
    ex.transfers.push_back(t);
    if (t.state < 0)
    {
        reply.Error(-1, t.text);
        return;
    }
    reply.Row(Items().Add(507, 1).Add(508, "转帐申请已提交").Add(912, t.number));
}

// Gives back a request number, not the balance. It stores a pending record, which TransferRecords
// completes when the client asks for that number.
void BankBalanceQuery(SimExchange& ex, Session& s, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Customer* c = Authorize(s, r, ex, reply);
    if (!c)
        return;
    // The type here is the mask bit 4, while the stored record gets kind 3. The two numberings
    // differ and must not be swapped.
    Row* bank = CheckBankRequest(ex, *c, r, 4, reply);
    if (!bank)
        return;
    // The bank answers later: the outcome is asked for with 303111.
    Transfer t;
    t.number = ex.NextNumber("transfer");
    t.customer = c->row.Get(605);
    t.fundAccount = bank->Get(716);
    t.currency = bank->Get(511);
    t.bank = bank->Get(692);
    t.bankAccount = bank->Get(693);
    t.kind = 3;
    // State 0 marks the query as unanswered. TransferRecords turns it into 111 or -1.
    t.state = 0;
    t.text = "正在查询";
    t.date = SimExchange::Today();
    t.time = SimExchange::Now();
    // Starts the waiting time that TransferRecords measures, so it has to come from NowMs as well.
    t.askedAtMs = NowMs();
    ex.transfers.push_back(t);
    reply.Row(Items().Add(507, 1).Add(508, "查询申请已提交").Add(912, t.number));
}

// The account and the bank are each sent under two tags, 1159 and 693 for the account, 1257 and
// 692 for the bank. Keep the pairs equal when changing one.
Items TransferRow(const Transfer& t)
{
    Items row;
    row.Add(507, 1)
        .Add(605, t.customer)
        .Add(912, t.number)
        .Add(1159, t.bankAccount)
        .Add(693, t.bankAccount)
        .Add(1257, t.bank)
        .Add(692, t.bank)
        .Add(511, t.currency)
        .Add(695, t.kind)
        .Add(808, FormatNumber(t.amount, 2))
        .Add(501, FormatNumber(t.balance, 2))
        .Add(880, t.state)
        .Add(830, t.text)
        .Add(1981, t.time)
        .Add(699, t.doneTime);
    return row;
}

// With a number in 912 it answers with that one record and, if due, completes a pending balance
// query. Without a number it lists the customer's records as they stand, which does not advance a
// pending query.
void TransferRecords(SimExchange& ex, Session& s, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Customer* c = Authorize(s, r, ex, reply);
    if (!c)
        return;
    const std::string serial = r.items.Get(912);
    if (!serial.empty())
    {
        // Taken by reference, because the outcome of a balance query is written back into the
        // stored record. A number that belongs to another customer gets the same error as an
        // unknown one.
        for (auto& t : ex.transfers)
            if (t.number == serial && t.customer == c->row.Get(605))
            {
                // A balance query is answered by the bank a second later.
                if (t.kind == 3 && t.state == 0 && NowMs() - t.askedAtMs >= 1000)
                {
                    // The bank row is looked up again, since it may have changed or gone since the
                    // query was made. Asked at 5000 ms, the query is still pending at 5999 and
                    // answered at 6000. Once the state is no longer 0, later lookups repeat the
                    // stored balance.
                    Row* bank = FindBank(ex, t.customer, t.bank, t.bankAccount, t.currency);
                    t.state = bank ? 111 : -1;
                    t.balance = bank ? strtod(bank->Named("balance").c_str(), nullptr) : 0;
                    t.text = bank ? "查询成功" : "银行帐号已解约";
                    t.doneTime = SimExchange::Now();
                }
                reply.Row(TransferRow(t));
                return;
            }
        reply.Error(-1, "申请编号不存在");
        return;
    }
    std::vector<Items> rows;
    for (auto& t : ex.transfers)
        if (t.customer == c->row.Get(605))
            rows.push_back(TransferRow(t));
    SendLong(std::move(rows), reply);
}

// A customer with no bank accounts gets no rows and no error.
void SignedBanks(SimExchange& ex, Session& s, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Customer* c = Authorize(s, r, ex, reply);
    if (!c)
        return;
    for (auto& b : ex.banks)
        if (b.Get(605) == c->row.Get(605))
        {
            Items row = b.ToItems();
            row.Add(1575, "");
            reply.Row(row);
        }
}

// Changes the fund password when fund is set, otherwise the trading password. The old and the new
// password are both read in the mode given by 781, which is 0 when missing.
void ChangePassword(SimExchange& ex, Session& s, const Request& r, Reply& reply, bool fund)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Customer* c = Authorize(s, r, ex, reply);
    if (!c)
        return;
    const long long mode = r.items.GetLong(781, 0);
    // A reference into the customer's record: the assignment further down is what changes the
    // password.
    std::string& digest = fund ? c->fundPassword : c->password;
    if (!PasswordMatches(r.items.Get(631), mode, digest))
    {
        reply.Error(-2, "原密码错误");
        return;
    }
    std::string typed;
    // A new password that cannot be decoded, or that decodes to nothing, is refused before the
    // stored digest is touched.
    if (!DecodePassword(r.items.Get(640), mode, typed) || typed.empty())
    {
        reply.Error(-1, "新密码格式错误");
        return;
    }
    digest = PasswordDigest(typed);
    // PasswordHistory reads this log and filters it by 694 and the date in 618. Both kinds of
    // password change write the same 694 value.
    Row log;
    log.Set(605, c->row.Get(605)).Set(694, "20009").Set(618, SimExchange::Today());
    ex.passwordLog.push_back(log);
    reply.Row(Items().Add(507, 1));
}

void ChangeMobile(SimExchange& ex, Session& s, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Customer* c = Authorize(s, r, ex, reply);
    if (!c)
        return;
    const std::string mobile = r.items.Get(1779);
    // Nine to eleven characters, all of them digits. An empty number fails on its length, and one
    // with a leading plus sign fails in the loop.
    bool digits = mobile.size() >= 9 && mobile.size() <= 11;
    for (char ch : mobile)
        digits = digits && ch >= '0' && ch <= '9';
    if (!digits)
    {
        reply.Error(-1, "手机号码格式错误");
        return;
    }
    c->row.Set(1779, mobile);
    reply.Row(Items().Add(507, 1).Add(508, "手机号码已修改"));
}

// ---- updates

void UpdateList(SimExchange& ex, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    // An empty 1509 lists the updates of all values.
    const std::string word = r.items.Get(1509);
    for (auto& u : ex.updates)
        if (word.empty() || u.row.Get(1509) == word)
        {
            // Each update gives two rows, first the file and then its signature. 1303 is the
            // uncompressed size in both.
            Items row = u.row.ToItems();
            row.Add(1303, (long long)u.data.size());
            reply.Row(row);
            // The detached signature is a file of its own beside it.
            Items sig = u.row.ToItems();
            Items sigRow;
            // The row is rebuilt tag by tag to give the signature its own name and an empty 1813.
            // A file "a.exe" is listed with "a.exe.sig", the ending that UpdateDownload strips
            // again.
            for (auto& [tag, value] : sig.list())
                sigRow.Add(tag, tag == 1812 ? value + ".sig" : (tag == 1813 ? std::string() : value));
            sigRow.Add(1303, (long long)u.signature.size());
            reply.Row(sigRow);
        }
}

// Finds the file by name, compresses it if its entry says so, then sends one row with the sizes
// followed by the content in pieces.
void UpdateDownload(SimExchange& ex, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    std::string name = r.items.Get(1812);
    // A name of four characters or fewer has no suffix, so ".sig" alone counts as a plain file
    // name and is not cut down to nothing.
    std::string suffix = name.size() > 4 ? name.substr(name.size() - 4) : "";
    for (auto& ch : suffix)
        ch = (char)tolower((unsigned char)ch);
    bool signature = suffix == ".sig";
    if (signature)
        name.resize(name.size() - 4);
    const SimExchange::UpdateFile* file = nullptr;
    // The loop runs on after a match, so the last of several matching entries is the one sent. The
    // 1509 value narrows the search only when the request has one.
    for (auto& u : ex.updates)
    {
        // The client upper-cases the names it asks for.
        std::string a = u.row.Get(1812), b = name;
        for (auto& ch : a)
            ch = (char)toupper((unsigned char)ch);
        for (auto& ch : b)
            ch = (char)toupper((unsigned char)ch);
        if (a == b && (r.items.Get(1509).empty() || u.row.Get(1509) == r.items.Get(1509)))
            file = &u;
    }
    if (!file)
    {
        reply.Error(-1, "升级文件不存在");
        return;
    }
    const std::string& data = signature ? file->signature : file->data;
    std::string body = data;
    // Signatures go out uncompressed, whatever the file's own setting.
    int compress = signature ? 0 : file->compress;
    if (compress == 1)
    {
        // compressBound gives the largest size the result can have. compress2 takes len as the
        // room available and returns the real length in it, to which the body is then cut.
        uLongf len = compressBound(data.size());
        body.resize(len);
        compress2(reinterpret_cast<Bytef*>(body.data()), &len,
                  reinterpret_cast<const Bytef*>(data.data()), data.size(), Z_DEFAULT_COMPRESSION);
        body.resize(len);
    }
    // 1304 counts the bytes that follow and 1303 the bytes after inflating. Without compression
    // the two are equal.
    reply.Row(Items()
                  .Add(507, 1)
                  .Add(1506, compress)
                  .Add(1304, (long long)body.size())
                  .Add(1303, (long long)data.size())
                  .Add(1404, file->row.Get(1404)));
    // A body of 5000 bytes goes out as 2048, 2048 and 904. An empty body sends no pieces after the
    // first row.
    for (size_t at = 0; at < body.size(); at += 2048)
        reply.Row(Items().Add(507, 1).AddRaw(std::string_view(body).substr(at, 2048)));
}
} // namespace

void RegisterAccountFunctions(SimServer& server, SimExchange& ex)
{
    // The handlers keep this pointer, so ex must live as long as the server can call them.
    SimExchange* e = &ex;
    server.Register("203111",
                    [e](Session& s, const Request& r, Reply& y) { BankTransfer(*e, s, r, y, 1); });
    server.Register("203113",
                    [e](Session& s, const Request& r, Reply& y) { BankTransfer(*e, s, r, y, 2); });
    server.Register("203119", [e](Session& s, const Request& r, Reply& y) { BankBalanceQuery(*e, s, r, y); });
    server.Register("303111", [e](Session& s, const Request& r, Reply& y) { TransferRecords(*e, s, r, y); });
    server.Register("303103", [e](Session& s, const Request& r, Reply& y) { SignedBanks(*e, s, r, y); });
    // The last argument selects the password: false the trading one, true the fund one.
    server.Register("202010",
                    [e](Session& s, const Request& r, Reply& y) { ChangePassword(*e, s, r, y, false); });
    server.Register("202012",
                    [e](Session& s, const Request& r, Reply& y) { ChangePassword(*e, s, r, y, true); });
    server.Register("202002", [e](Session& s, const Request& r, Reply& y) { ChangeMobile(*e, s, r, y); });
    server.Register("191004", [e](Session&, const Request& r, Reply& y) { UpdateList(*e, r, y); });
    server.Register("191002", [e](Session&, const Request& r, Reply& y) { UpdateDownload(*e, r, y); });
}
} // namespace sim
