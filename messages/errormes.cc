#include "messages/errormes.h"

#include "platform/console.h"

namespace {

struct message {
  int32_t code;
  const char* text;  // Shift-JIS; "%s" stands for the name
};

// The Japanese texts as their code page 932 bytes; each line's comment gives
// the text as it reads.
constexpr message k_messages[] = {
    // パスが長すぎます。
    {-101, "\x83\x70\x83\x58\x82\xaa\x92\xb7\x82\xb7\x82\xac\x82\xdc\x82\xb7\x81\x42\n"},
    // ファイル名が長すぎます。
    {-102,
     "\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xbc\x82\xaa\x92\xb7\x82\xb7\x82\xac\x82\xdc\x82\xb7"
     "\x81\x42\n"},
    // 拡張子が長すぎます。
    {-103, "\x8a\x67\x92\xa3\x8e\x71\x82\xaa\x92\xb7\x82\xb7\x82\xac\x82\xdc\x82\xb7\x81\x42\n"},
    // ファイルが存在しません。
    {-104,
     "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x91\xb6\x8d\xdd\x82\xb5\x82\xdc\x82\xb9\x82\xf1"
     "\x81\x42\n"},
    // ドライブが無効です。
    {-105, "\x83\x68\x83\x89\x83\x43\x83\x75\x82\xaa\x96\xb3\x8c\xf8\x82\xc5\x82\xb7\x81\x42\n"},
    // ファイルが見つかりません。> %s
    {-201,
     "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9"
     "\x82\xf1\x81\x42> %s\n"},
    // このファイルは非対応です。> %s
    {-202,
     "\x82\xb1\x82\xcc\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcd\x94\xf1\x91\xce\x89\x9e\x82\xc5"
     "\x82\xb7\x81\x42> %s\n"},
    // 不正な引数が入力されました。in %s
    {-501,
     "\x95\x73\x90\xb3\x82\xc8\x88\xf8\x90\x94\x82\xaa\x93\xfc\x97\xcd\x82\xb3\x82\xea\x82\xdc"
     "\x82\xb5\x82\xbd\x81\x42in %s\n"},
    // メモリが確保できません。in %s
    {-503,
     "\x83\x81\x83\x82\x83\x8a\x82\xaa\x8a\x6d\x95\xdb\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1"
     "\x81\x42in %s\n"},
    // ファイルの読み込みに失敗しました。in %s
    {-601,
     "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcc\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x82\xc9\x8e\xb8"
     "\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42in %s\n"},
    // ファイルの書き込みに失敗しました。in %s
    {-602,
     "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcc\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x82\xc9\x8e\xb8"
     "\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42in %s\n"},
};

const char* message_of(int32_t code) {
  for (const message& m : k_messages) {
    if (m.code == code) return m.text;
  }
  return nullptr;
}

}  // namespace

int32_t errormes(int32_t code, const char* name) {
  if (code >= -1) return code;
  con_text("Error!  ");
  if (code >= -199) {
    // These messages name nothing; a code without one shows the prefix alone.
    if (const char* text = message_of(code)) con_text(text);
    return -1;
  }
  if (name == nullptr) return errormes(-501, "errormes");
  const char* text = message_of(code);
  con_fill(text != nullptr ? text : "in %s\n", name);
  return -1;
}

bool errormes_entry(size_t i, int32_t* code, const char** text) {
  if (i >= sizeof k_messages / sizeof k_messages[0]) return false;
  *code = k_messages[i].code;
  *text = k_messages[i].text;
  return true;
}
