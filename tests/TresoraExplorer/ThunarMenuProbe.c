/* Asks Thunar's own custom-actions plugin, as Thunar does on a right click, for the menu of
 * a selection: "thunar_menu_probe FOLDER EXTENSION COUNT" selects FOLDER/f0EXTENSION ... (COUNT
 * names, each of the content type text/plain) and prints the label of every item, one a line,
 * submenus included. Exits 77 when Thunar's plugin is not installed. */
#include <thunarx/thunarx.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* parent has to stay the first member: GObject allocates the whole struct and treats its address
   as a GObject, and FileOf casts back the same way. */
typedef struct {
    GObject parent;
    GFile *file;
} ProbeFile;
typedef struct {
    GObjectClass parent;
} ProbeFileClass;

static void probe_file_info_init(ThunarxFileInfoIface *iface);
/* Defines probe_file_get_type, which registers the type with its file-info interface on first use.
   The macro names probe_file_info_init, hence the declaration above it. */
G_DEFINE_TYPE_WITH_CODE(ProbeFile, probe_file, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(THUNARX_TYPE_FILE_INFO, probe_file_info_init))

static void probe_file_class_init(ProbeFileClass *klass) { (void)klass; }
static void probe_file_init(ProbeFile *file) { (void)file; }

/* The cast holds because a GObject interface pointer is the address of the instance itself, not of
   a part of it. */
static GFile *FileOf(ThunarxFileInfo *info) { return ((ProbeFile *)info)->file; }
static gchar *GetName(ThunarxFileInfo *info) { return g_file_get_basename(FileOf(info)); }
static gchar *GetUri(ThunarxFileInfo *info) { return g_file_get_uri(FileOf(info)); }
/* The parent exists because main gives each file a name inside a folder. g_file_get_parent returns
   a new reference, dropped once the URI string has been made. */
static gchar *GetParentUri(ThunarxFileInfo *info) {
    GFile *parent = g_file_get_parent(FileOf(info));
    gchar *uri = g_file_get_uri(parent);
    g_object_unref(parent);
    return uri;
}
static gchar *GetScheme(ThunarxFileInfo *info) { (void)info; return g_strdup("file"); }
static gchar *GetMimeType(ThunarxFileInfo *info) { (void)info; return g_strdup("text/plain"); }
static gboolean HasMimeType(ThunarxFileInfo *info, const gchar *type) {
    (void)info;
    return g_strcmp0(type, "text/plain") == 0;
}
static gboolean IsDirectory(ThunarxFileInfo *info) { (void)info; return FALSE; }
static GFileInfo *GetFileInfo(ThunarxFileInfo *info) {
    return g_file_query_info(FileOf(info), "*", G_FILE_QUERY_INFO_NONE, NULL, NULL);
}
static GFileInfo *GetFilesystemInfo(ThunarxFileInfo *info) { (void)info; return NULL; }
/* Hands out a new reference, which the caller releases; the ProbeFile keeps its own. */
static GFile *GetLocation(ThunarxFileInfo *info) { return g_object_ref(FileOf(info)); }

static void probe_file_info_init(ThunarxFileInfoIface *iface) {
    iface->get_name = GetName;
    iface->get_uri = GetUri;
    iface->get_parent_uri = GetParentUri;
    iface->get_uri_scheme = GetScheme;
    iface->get_mime_type = GetMimeType;
    iface->has_mime_type = HasMimeType;
    iface->is_directory = IsDirectory;
    iface->get_file_info = GetFileInfo;
    iface->get_filesystem_info = GetFilesystemInfo;
    iface->get_location = GetLocation;
}

/* Goes depth first, so a submenu's items come straight after the item that opens it. An item
   without a label still prints an empty line, which keeps one line per item. */
static void PrintItems(GList *items) {
    for (GList *l = items; l != NULL; l = l->next) {
        gchar *label = NULL;
        ThunarxMenu *menu = NULL;
        g_object_get(l->data, "label", &label, "menu", &menu, NULL);
        printf("%s\n", label ? label : "");
        if (menu) PrintItems(thunarx_menu_get_items(menu));
        g_free(label);
    }
}

int main(int argc, char **argv) {
    if (argc != 4) return 2;
    gtk_init(&argc, &argv);
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GList *files = NULL;
    for (int i = 0; i < atoi(argv[3]); ++i) {
        ProbeFile *file = g_object_new(probe_file_get_type(), NULL);
        /* With "/tmp/x", ".t2p" and 2 this gives /tmp/x/f0.t2p and /tmp/x/f1.t2p. Making a GFile
           does no I/O, so a name need not exist to be selected. */
        gchar *path = g_strdup_printf("%s/f%d%s", argv[1], i, argv[2]);
        file->file = g_file_new_for_path(path);
        g_free(path);
        files = g_list_append(files, file);
    }
    GList *providers = thunarx_provider_factory_list_providers(
        thunarx_provider_factory_get_default(), THUNARX_TYPE_MENU_PROVIDER);
    int found = 0;
    for (GList *p = providers; p != NULL; p = p->next) {
        if (strstr(G_OBJECT_TYPE_NAME(p->data), "Uca") == NULL) continue;
        /* Set before the items are asked for, so a plugin that offers nothing for the selection
           ends with 0 and empty output, distinct from 77. */
        found = 1;
        PrintItems(thunarx_menu_provider_get_file_menu_items(p->data, window, files));
    }
    return found ? 0 : 77;
}
