/*
 * Looks up the wording of the password windows by language and key in a table written out in the
 * source. AccountText checks the language, finds the row of the key, then picks the column of the
 * language. Nothing is read from disk and nothing changes once the table is built, so the result
 * depends on the two arguments alone.
 */
#include "app/accounts/AccountTexts.h"

#include <array>
#include <map>

namespace Tresora::Accounts {

// Language 1 with key 7 gives "Crear", language 3 with key 3 gives "Senha". The keys have gaps, so
// 5 and 9 give "error" just as 15 does. That word comes back as ordinary text, so a mistyped key
// shows up in a window instead of stopping the program.
CString AccountText(int language, int key) {
    // Built at the first call and kept until the program ends; C++ has two threads that call at
    // once build it one time. A row needs its four texts in the order of the language numbers: the
    // array would accept three and leave the last pointer null, and a swapped pair would show the
    // wrong language without an error. Rows may stand in any order because the map sorts by key,
    // but a key must appear once, since the map keeps one row per key.
    static const std::map<int, std::array<const char*, 4>> texts = {
        {0,
         {"I use a single password and do not want to enter my password each time I process my files. Your master password will automatically be used when processing files, you can change this setting later.",
          "Yo uso una sola contraseña y no quiero entrar en mi contraseña cada vez que procesar mis archivos. Su contraseña maestra se utilizará automáticamente una al procesar archivos, puede cambiar esta configuración más adelante.",
          "Io uso una sola password e non voglio inserire la password ogni volta che ho dei miei file. La vostra password principale verrà utilizzata automaticamente quando l'elaborazione di file, è possibile modificare esta impostazione tardi.",
          "Eu uso uma única senha e não quero entrar em minha senha cada vez que eu processar os meus arquivos. Sua senha mestre será utilizado automaticamente quando o processamento de arquivos, você pode mudar de esta definição mais tarde."}},
        {1,
         {"I use multiple passwords and would like to enter my password each time I process my files. Your master password will still be the default in your password entry screen but you can overtype it.",
          "Yo uso varias contraseñas y me gustaría introducir mi contraseña cada equipo que procesar mis archivos. Su contraseña maestra seguirá siendo el defecto en la pantalla de introducción de contraseña, pero se puede sobrescribir ella.",
          "Io uso più password e vorrei inserire la mia password ogni squadra che elaboro i miei file. La vostra password principale sarà ancora il default nella schermata di immissione della password, ma è possibile sovrascrittura esso.",
          "Eu uso várias senhas e gostaria de entrar em minha senha cada vez que eu processar os meus arquivos. Sua senha mestre ainda será o padrão em sua tela de entrada de senha, mas você pode sobrescrever isso."}},
        {2,
         {"Please enter a password and password hint.\n\nThe password you enter here is your ‘master’ password which will be the default password when encrypting your files and when you log into Tresora 2 Professional.\n\nWe strongly recommend making the password long and complex but still easy to remember. We also recommend that you use the optional password hint.",
          "Por favor, introduzca una contraseña y sugerencia de contraseña.\n\nLa contraseña que introduzca aquí es la contraseña de 'maestro' que será la contraseña por defecto al cifrar sus archivos y al iniciar sesión en Tresora 2 Professional.\n\nLe recomendamos hacer la contraseña larga y compleja, pero aún fácil de recordar. También recomendamos que utilice la pista de la contraseña.",
          "Si prega di inserire una password e una password suggerimento.\n\nLa password immessa qui è la password 'master', che sarà la password di default quando la crittografia dei file e quando si accede Tresora 2 Professional.\n\nSi consiglia vivamente di fare lungo la password e complesso, ma comunque facile da ricordare. Si consiglia inoltre di utilizzare la password hint opzionale.",
          "Por favor, digite uma senha e dica de senha.\n\nA senha que você entra aqui é a sua password 'master' que será a senha padrão ao criptografar seus arquivos e quando você entrar no Tresora 2 Professional.\n\nRecomendamos enfaticamente fazer a senha longa e complexa, mas ainda fácil de lembrar. Nós também recomendamos que você use a dica de senha opcional."}},
        {3,
         {"Password",
          "Contraseña",
          "Password",
          "Senha"}},
        {4,
         {"Password hint",
          "Pista de la contraseña",
          "Suggerimento password",
          "Dica de senha"}},
        {6,
         {"Comfirm password",
          "Confirmar Contraseña",
          "Conferma password",
          "confirme sua senha"}},
        {7,
         {"Create",
          "Crear",
          "Creare",
          "Criar"}},
        {8,
         {"Cancel",
          "Cancelar",
          "Cancellare",
          "Cancelar"}},
        {10,
         {"Passwords do not match",
          "Las contraseñas no coinciden",
          "Le password non corrispondono",
          "As senhas não coincidem"}},
        {11,
         {"Password must be at least 6 characters long",
          "La contraseña debe tener como mínimo 6 caracteres",
          "La password deve essere lunga almeno 6 caratteri",
          "A senha deve ter pelo menos 6 caracteres"}},
        {12,
         {"How would you like to encrypt your files?",
          "¿Cómo le gustaría a cifrar sus archivos?",
          "Come volete per crittografare i file?",
          "Como você gostaria de criptografar os arquivos?"}},
        {13,
         {"Next",
          "Siguiente",
          "Il prossimo",
          "Next"}},
        {14,
         {"*You can change your password settings later if required.",
          "*Usted puede cambiar la configuración de contraseña más adelante si es necesario.",
          "*È possibile modificare le impostazioni relative alle password in seguito, se necessario.",
          "*Você pode alterar suas configurações de senha mais tarde, se necessário."}},
    };
    // Must come before the array is indexed: operator[] of std::array promises no range check, and
    // -1 cast to size_t would be a huge index. The 3 is the last column, so it has to grow with
    // the array when a language is added.
    if (language < 0 || language > 3) return "error";
    // The map is const, so operator[], which inserts a missing key, cannot be used here.
    auto it = texts.find(key);
    // The end iterator has no row behind it, so it is tested before second is read. By now
    // language is 0 to 3 and the cast keeps its value.
    return it == texts.end() ? CString("error") : CString(it->second[size_t(language)]);
}

}  // namespace Tresora::Accounts
