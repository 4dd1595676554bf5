/*
 * Checks how purchase receipts for Play and the App Store are built and verified, with keys and
 * signatures made inside the process. Play cases run from PlayReceipt through Joined to
 * PlayReceiptHolds with lambdas deciding on the signature; RSA keys then exercise
 * PlaySignatureHolds directly. App Store cases nest Der calls into receipt contents, parse those
 * bare, then sign them with a SigningRoot and hand them to AppStoreReceiptHolds. Many refusal
 * cases change one thing in an input that passes, so a failure points at the rule that broke.
 */
#include "platform/mobile/PhoneReceipt.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <nlohmann/json.hpp>

namespace wobble {
namespace {

using json = nlohmann::json;

// ReceiptVerifier hands the platform check "payload\nsignature".
std::string Joined(const std::string& receipt) {
    // The payload is itself JSON stored as a string, so get() returns its text unescaped, and a
    // test that wants a payload field has to parse twice.
    const auto r = json::parse(receipt);
    return r["payload"].get<std::string>() + "\n" + r["signature"].get<std::string>();
}

TEST(PlayReceiptTest, HoldsOnlyWhenThePayloadSaysWhatPlaySigned) {
    const std::string original =
        R"({"orderId":"GPA.1","productId":"com.wobbleroo.pet.gem500","purchaseState":0,"purchaseToken":"tok"})";
    std::string seen;
    // Accepts one fixed signature whatever the data, and records the data so the test can see
    // which bytes were checked.
    const SignatureCheck verify = [&](const std::string& data, const std::string& sig) {
        seen = data;
        return sig == "c2ln";
    };
    const std::string receipt = PlayReceipt(original, "c2ln");
    EXPECT_TRUE(PlayReceiptHolds(Joined(receipt), verify));
    EXPECT_EQ(seen, original);  // the signature is checked over Play's own text, byte for byte

    struct Case {
        const char* what;
        const char* field;
        const char* value;
    } cases[] = {{"another product", "product", "com.wobbleroo.pet.gem5000"},
                 {"another order", "tx", "GPA.2"},
                 {"a payment still pending", "state", "pending"}};
    for (const auto& c : cases) {
        // Only the outer field changes. The signed text inside the payload and the signature stay
        // as they were, so verify still says yes and the refusal has to come from comparing the
        // two.
        auto doctored = json::parse(json::parse(receipt)["payload"].get<std::string>());
        doctored[c.field] = c.value;
        EXPECT_FALSE(PlayReceiptHolds(doctored.dump() + "\nc2ln", verify)) << c.what;
    }
    EXPECT_FALSE(PlayReceiptHolds(json::parse(receipt)["payload"].get<std::string>() + "\nbad", verify));
    EXPECT_FALSE(PlayReceiptHolds("no line break", verify));
}

TEST(PlayReceiptTest, PendingPurchasesAndMissingOrderIds) {
    const std::string pending = R"({"productId":"p","purchaseState":4,"purchaseToken":"tok"})";
    const auto payload = json::parse(json::parse(PlayReceipt(pending, "s"))["payload"].get<std::string>());
    EXPECT_EQ(payload["state"], "pending");
    EXPECT_EQ(payload["tx"], "tok");  // no order id: the token keys it
    EXPECT_EQ(PlayTransactionId("not json"), "");
    // Purchase data that is not UTF-8 makes a receipt that holds nothing, and throws nowhere.
    const SignatureCheck any = [](const std::string&, const std::string&) { return true; };
    // The check accepts everything here, so the refusal must come from the receipt itself. Joined
    // still parses it, which means PlayReceipt has to return JSON with both string fields even for
    // this input.
    EXPECT_FALSE(PlayReceiptHolds(Joined(PlayReceipt("{\"productId\":\"p\xff\",\"purchaseState\":0}", "s")), any));
}

// ---- App Store receipts: DER built by hand, signed with a root made for the test.

std::string Der(std::uint8_t tag, const std::string& value) {
    // One tag byte, the length, then the value. Lengths below 128 fit in one byte; from there on
    // 0x82 announces two length bytes, high byte first, so 133 becomes 82 00 85. Values must stay
    // under 65536 bytes.
    std::string out(1, static_cast<char>(tag));
    if (value.size() < 0x80) {
        out.push_back(static_cast<char>(value.size()));
    } else {
        out.push_back(static_cast<char>(0x82));
        out.push_back(static_cast<char>(value.size() >> 8));
        out.push_back(static_cast<char>(value.size() & 0xff));
    }
    return out + value;
}
std::string Attribute(int type, const std::string& octets) {
    // DER integers are signed, so a type above 127 in a single byte would read as negative. Two
    // bytes carry the larger ones: 1702 becomes 06 A6.
    const std::string type_der = type > 127 ? Der(0x02, {static_cast<char>(type >> 8), static_cast<char>(type & 0xff)})
                                            : Der(0x02, std::string(1, static_cast<char>(type)));
    return Der(0x30, type_der + Der(0x02, std::string(1, '\1')) + Der(0x04, octets));
}
std::string Utf8(const std::string& s) { return Der(0x0c, s); }
// A purchase is an attribute whose octets hold another set of attributes, the product in 1702 and
// the transaction in 1703.
std::string InApp(const std::string& product, const std::string& tx) {
    return Attribute(17, Der(0x31, Attribute(1702, Utf8(product)) + Attribute(1703, Utf8(tx))));
}
std::string Contents(const std::string& bundle) {
    return Der(0x31, Attribute(2, Utf8(bundle)) + InApp("pet.gem100", "1000") + InApp("pet.gem500", "1001"));
}

TEST(AppStoreReceiptTest, ReadsTheBundleAndEveryPurchase) {
    const auto contents = ParseAppStoreReceiptContents(Contents("com.wobbleroo.pet"));
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->bundle_id, "com.wobbleroo.pet");
    ASSERT_EQ(contents->in_app.size(), 2u);
    EXPECT_EQ(contents->in_app[1].product_id, "pet.gem500");
    EXPECT_EQ(contents->in_app[1].transaction_id, "1001");
    std::string cut = Contents("com.wobbleroo.pet");
    // The 137 bytes shrink to 134. The outer header still announces 133 bytes of value, but only
    // 130 follow it.
    cut.resize(cut.size() - 3);  // a length that runs past the end
    EXPECT_FALSE(ParseAppStoreReceiptContents(cut));
    EXPECT_FALSE(ParseAppStoreReceiptContents(""));
}

// A self-signed certificate with its key, valid for an hour either side of now. It owns both
// pointers, so pass it by reference: a copy would free them twice. Two roots share name and serial
// number and differ in their keys.
struct SigningRoot {
    EVP_PKEY* key = EVP_RSA_gen(1024);
    X509* cert = X509_new();
    SigningRoot() {
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("test root"), -1, -1, 0);
        X509_set_issuer_name(cert, X509_get_subject_name(cert));
        // Signing comes last because the signature covers the fields set above.
        X509_sign(cert, key, EVP_sha256());
    }
    ~SigningRoot() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    std::string CertDer() const {
        // Starting from null makes OpenSSL allocate the buffer, which then has to go back through
        // OPENSSL_free.
        unsigned char* out = nullptr;
        const int n = i2d_X509(cert, &out);
        std::string der(reinterpret_cast<char*>(out), static_cast<std::size_t>(n));
        OPENSSL_free(out);
        return der;
    }
    std::string SignBase64(const std::string& content) const {
        BIO* in = BIO_new_mem_buf(content.data(), static_cast<int>(content.size()));
        // PKCS7_BINARY keeps the content byte for byte instead of converting line ends as for
        // text. Without the detached flag, the content travels inside the signature.
        PKCS7* p7 = PKCS7_sign(cert, key, nullptr, in, PKCS7_BINARY);
        unsigned char* out = nullptr;
        const int n = i2d_PKCS7(p7, &out);
        std::string b64(4 * ((n + 2) / 3) + 1, '\0');
        b64.resize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), out, n));
        OPENSSL_free(out);
        PKCS7_free(p7);
        BIO_free(in);
        return b64;
    }
};

TEST(AppStoreReceiptTest, HoldsOnlyForASignedReceiptOfThisAppWithThatPurchase) {
    const SigningRoot apple, stranger;
    const std::string signed_receipt = apple.SignBase64(Contents("com.wobbleroo.pet"));
    const auto check = [&](const std::string& tx, const std::string& product, const std::string& receipt,
                           const SigningRoot& root, const std::string& bundle) {
        // The root passed here is the one to trust, which need not be the one that signed.
        return AppStoreReceiptHolds(Joined(AppStoreReceipt(tx, product, receipt)), root.CertDer(), bundle);
    };
    EXPECT_TRUE(check("1001", "pet.gem500", signed_receipt, apple, "com.wobbleroo.pet"));
    EXPECT_FALSE(check("1001", "pet.gem5000", signed_receipt, apple, "com.wobbleroo.pet"));
    EXPECT_FALSE(check("1002", "pet.gem500", signed_receipt, apple, "com.wobbleroo.pet"));
    EXPECT_FALSE(check("1001", "pet.gem500", signed_receipt, apple, "com.other.app"));
    // The same receipt under another trusted root; the next case swaps the signer instead.
    EXPECT_FALSE(check("1001", "pet.gem500", signed_receipt, stranger, "com.wobbleroo.pet"));
    EXPECT_FALSE(check("1001", "pet.gem500", stranger.SignBase64(Contents("com.wobbleroo.pet")), apple,
                       "com.wobbleroo.pet"));
    EXPECT_FALSE(check("1001", "pet.gem500", "not base64!", apple, "com.wobbleroo.pet"));
}

std::string Base64(const unsigned char* bytes, int n) {
    // Every 3 bytes, or part of 3, become 4 characters, and EVP_EncodeBlock adds a terminating
    // NUL, hence the extra byte. For n = 128 that is 173 bytes, and resizing to the returned 172
    // drops the NUL.
    std::string b64(4 * ((n + 2) / 3) + 1, '\0');
    b64.resize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), bytes, n));
    return b64;
}

// A licence key as the Play console gives it (base64 DER) and Play's SHA1withRSA signature under it.
struct PlayKey {
    EVP_PKEY* key = EVP_RSA_gen(1024);
    ~PlayKey() { EVP_PKEY_free(key); }
    std::string LicenceKey() const {
        unsigned char* out = nullptr;
        const int n = i2d_PUBKEY(key, &out);
        std::string b64 = Base64(out, n);
        OPENSSL_free(out);
        return b64;
    }
    std::string Sign(const std::string& data) const {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        std::size_t n = 0;
        EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, key);
        // With no output buffer this call only reports the size needed; the second one signs and
        // sets n to the length written.
        EVP_DigestSign(ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(data.data()), data.size());
        std::string sig(n, '\0');
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &n,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size());
        EVP_MD_CTX_free(ctx);
        return Base64(reinterpret_cast<const unsigned char*>(sig.data()), static_cast<int>(n));
    }
};

TEST(PlayReceiptTest, TheSignatureHoldsOnlyForTheDataUnderTheLicenceKey) {
    const PlayKey play, stranger;
    const std::string data = R"({"orderId":"GPA.1","productId":"pet.gem500","purchaseState":0})";
    const std::string signature = play.Sign(data);
    EXPECT_TRUE(PlaySignatureHolds(play.LicenceKey(), data, signature));
    // One added space breaks the signature though the JSON means the same.
    EXPECT_FALSE(PlaySignatureHolds(play.LicenceKey(), data + " ", signature));
    EXPECT_FALSE(PlaySignatureHolds(stranger.LicenceKey(), data, signature));
    EXPECT_FALSE(PlaySignatureHolds(play.LicenceKey(), data, stranger.Sign(data)));
    EXPECT_FALSE(PlaySignatureHolds("", data, signature));
    EXPECT_FALSE(PlaySignatureHolds("not a key", data, signature));
    EXPECT_FALSE(PlaySignatureHolds(play.LicenceKey(), data, ""));
    // Empty data is refused even with a genuine signature over it.
    EXPECT_FALSE(PlaySignatureHolds(play.LicenceKey(), "", play.Sign("")));
}

TEST(AppStoreReceiptTest, Base64) {
    EXPECT_EQ(DecodeBase64("aGk="), "hi");
    // Missing padding is accepted, but padding in the middle or a line break is not.
    EXPECT_EQ(DecodeBase64("aGk"), "hi");
    EXPECT_FALSE(DecodeBase64("aG=k"));
    EXPECT_FALSE(DecodeBase64("a\nGk"));
}

}  // namespace
}  // namespace wobble
