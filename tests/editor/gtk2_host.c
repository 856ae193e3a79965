/* A GTK 2 host window, as Ardour builds one: a toolbar above a GtkSocket that the plug-in's view
   goes into. Prints the socket's X window id and the toolbar window's id, then runs until killed.
 */
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <stdio.h>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* box = gtk_vbox_new(FALSE, 0);
  GtkWidget* toolbar = gtk_button_new_with_label("host toolbar");
  GtkWidget* socket = gtk_socket_new();
  gtk_widget_set_size_request(socket, 1120, 760);
  gtk_box_pack_start(GTK_BOX(box), toolbar, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), socket, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  printf("%lu %lu\n", (unsigned long)gtk_socket_get_id(GTK_SOCKET(socket)),
         (unsigned long)GDK_WINDOW_XID(gtk_widget_get_window(window)));
  fflush(stdout);
  gtk_main();
  return 0;
}
