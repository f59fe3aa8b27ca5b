/*
 * Turns a constant list of rows, one per text with four translations side by side, into one list
 * of texts per language, and answers lookups from those lists. Control runs through Instance,
 * whose first call runs the constructor that does this regrouping; GetText then picks the list of
 * the language and walks it to the key. The lists do not change after that. FirstUserModel and
 * ResetController both take their wording from this one shared table.
 */
#include "app/accounts/DialogTextTable.h"

namespace {

// One text in its four languages, kept together so that a translator sees them side by side. It
// holds plain numbers and pointers to literals, so kRows is ready before constructors of global
// objects run, and Instance can be called that early too.
struct Row {
    // The number callers ask for, not the position in the list: 5 and 9 are unused, so key 10 is
    // the ninth row. Changing a key means changing the code that asks for it. A key given to two
    // rows would hide the second, because GetText stops at the first match.
    int key;
    // The position is the language number that GetText takes, so the order must not change. A row
    // with three texts would compile and leave the fourth pointer null, which the constructor
    // would then hand on as a text.
    const char* text[4];  // English, Spanish, Italian, Portuguese
};

// The texts as the dialogs show them, misspellings and stray blanks included.
const Row kRows[] = {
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
    {15,
     {"Reset your Tresora 2 Professional master password",
      "Restablecer su Tresora 2 Professional contraseña maestra",
      "Cambia la tua Tresora 2 master password professionale",
      "Restabeleça a sua senha mestra Tresora 2 Professional"}},
    {16,
     {"Your master password is the password you chose when you first created your library. For security reasons, it is not stored anywhere so that it cannot be stolen. Files encrypted with your lost master password are undecipherable and lost.\n\nIf you are unable to remember your password at all, you can reset and start a new library. Resetting your master password will maintain your existing library contents but files encrypted with your lost password will not be undecipherable with your new password.",
      "Su contraseña maestra es la contraseña que eligió cuando creó su biblioteca . Por razones de seguridad , no se almacena en cualquier lugar de modo que no puede ser robado . Los archivos cifrados con su contraseña maestra perdida son indescifrables y perdido. Si no puede recordar su contraseña en absoluto , puede restablecer e iniciar una nueva biblioteca . Restablecimiento de la contraseña maestra mantendrá sus contenidos , pero los archivos cifrados con su contraseña perdida no será indescifrable con su nueva contraseña de bibliotecas existentes .",
      "Il tuo master password è la password che hai scelto al momento della creazione la libreria . Per motivi di sicurezza , non è memorizzata in modo che non può essere rubato . I file crittografati con la password principale persa sono indecifrabili e perso . Se non si riesce a ricordare la password a tutti , è possibile reimpostare e iniziare una nuova libreria . Reimpostare la password principale manterrà il contenuto della libreria esistenti, ma i file crittografati con la password persa non sarà indecifrabile con la nuova password .",
      "Sua senha mestra é a senha que você escolheu quando criada pela primeira vez sua biblioteca. Por razões de segurança , não é armazenada em qualquer lugar de modo a que ele não pode ser roubado . Arquivos criptografados com sua senha mestra perdida são indecifráveis ??e perdeu. Se você é incapaz de lembrar sua senha em tudo, você pode redefinir e iniciar uma nova biblioteca. Redefinir sua senha mestre irá manter os seus conteúdos de biblioteca existentes , mas os arquivos criptografados com sua senha perdida não será indecifrável com sua nova senha ."}},
    {17,
     {"Any library files encrypted with your current master password will not have their passwords reset to your new password.",
      "Los archivos de la biblioteca cifradas con su contraseña maestra actual no tendrán sus contraseñas restablecen a su nueva contraseña.",
      "Tutti i file di libreria crittografati con la password master corrente non avranno le loro password ripristinate la nuova password.",
      "Quaisquer arquivos de biblioteca cifradas com a sua senha atual, não terão suas senhas redefinir a sua nova senha."}},
    {18,
     {"Are you sure you want to reset your master password? This operation cannot be undone.",
      "¿Seguro que desea restablecer su contraseña maestra? Esta operación no se puede deshacer.",
      "Sei sicuro di voler ripristinare la password principale? Questa operazione non può essere annullata.",
      "Tem certeza de que deseja redefinir sua senha mestra? Esta operação não pode ser desfeita."}},
    {19,
     {"Unable to create your new master password.  Please make sure you have the correct privileges on your computer or contact your computer administrator.",
      "No se puede crear su nueva contraseña maestra. Por favor, asegúrese de que tiene los privilegios correctos en el equipo o póngase en contacto con el administrador del equipo.",
      "Impossibile creare il nuovo master password. Si prega di assicurarsi di avere i privilegi corretti sul computer o rivolgersi all'amministratore del computer.",
      "Não é possível criar a sua nova senha master. Por favor, verifique se você tem os privilégios corretos no seu computador ou contate o administrador do computador."}},
    {20,
     {"Unable to remove your previous master password.  Please make sure you have the correct privileges on your computer or contact your computer administrator.",
      "No se puede eliminar la contraseña maestra anterior. Por favor, asegúrese de que tiene los privilegios correctos en el equipo o póngase en contacto con el administrador del equipo.",
      "Impossibile rimuovere la password principale precedente. Si prega di assicurarsi di avere i privilegi corretti sul computer o rivolgersi all'amministratore del computer.",
      "Não foi possível remover a senha mestra anterior. Por favor, verifique se você tem os privilégios corretos no seu computador ou contate o administrador do computador."}},
};

}  // namespace

// Every caller gets the same object, which lives until the program ends, so a reference to it may
// be kept meanwhile. The constructor is private, which leaves this as the way for other code to
// obtain the table.
DialogTextTable& DialogTextTable::Instance() {
    // A local static is built when control first gets here, and C++ makes other threads wait until
    // that is finished. Later calls skip the construction. After it, GetText just reads, so
    // lookups from several threads need no lock.
    static DialogTextTable table;
    return table;
}

// Regroups the rows by language, so that a lookup walks the texts of one language alone. With 19
// rows and four languages it makes four lists of 19 pairs, each in the order of kRows. The row for
// key 7, for example, adds "Create" to list 0, "Crear" to list 1, "Creare" to list 2 and "Criar"
// to list 3.
DialogTextTable::DialogTextTable() {
    // A new row in kRows is picked up here without further change. The inner bound of 4 must match
    // the size of Row::text: a larger one would read past the array, a smaller one would leave a
    // language out. Indexing m_languages creates the empty list of a language when its first text
    // arrives.
    for (const Row& row : kRows)
        for (int language = 0; language < 4; ++language)
            m_languages[language].emplace_back(row.key, row.text[language]);
}

// Language 3 with key 8 finds list 3 and reaches "Cancelar" at its eighth pair. Language 0 with
// key 5 compares all 19 pairs and falls through to the last line. The text is returned by value,
// so what a caller does to it leaves the table as it was.
CString DialogTextTable::GetText(int language, int key) const {
    // Being const, this method cannot index the map with [], which would add an empty list for an
    // unknown language. A language such as -1 or 4 is simply not found, so no range check is
    // needed.
    auto it = m_languages.find(language);
    // A walk from the front is enough for so short a list, and it asks nothing of the order of the
    // keys. The loop must stay under this test, since the end iterator has no list to walk.
    if (it != m_languages.end())
        for (const auto& [k, text] : it->second)
            if (k == key) return text;
    // Reached for an unknown language and for an unknown key alike, so the caller cannot tell
    // which it was. The word is not empty, and FirstUserModel relies on that: a refusal looked up
    // in an unknown language still counts as a refusal.
    return "error";
}
