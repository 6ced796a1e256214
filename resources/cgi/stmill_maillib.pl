# Storemill order scripts: mail delivery through the server's sendmail program.
#
# The recipient is passed on the command line (no -t), so nothing in the
# message's headers can add a recipient; the program is started without a
# shell, so no address or path is ever interpreted by one.
# The generator installs this library under a fixed file name, not a module path.
package Stmill::Mail;    ## no critic (Modules::RequireFilenameMatchesPackage)

use strict;
use warnings;

# send_mail(mailer => path, to =>, from =>, subject =>, body =>, reply_to =>)
# Returns (1) when the mail program accepted the message, (0, reason) otherwise.
sub send_mail {
    my (%args) = @_;
    my $mailer = $args{mailer};
    return (0, 'no mail program is configured') unless defined $mailer && length $mailer;
    return (0, "the mail program $mailer cannot be run") unless -x $mailer;
    my $to = Stmill::CGI::mail_header_value($args{to});
    return (0, 'the order address is not a valid e-mail address')
      unless Stmill::CGI::valid_mail_address($to);
    my $message = Stmill::CGI::compose_mail(%args, to => $to);
    {
        local $SIG{PIPE} = 'IGNORE';
        open(my $pipe, '|-', $mailer, '-oi', '--', $to) or return (0, "cannot start $mailer: $!");
        binmode $pipe;
        print {$pipe} $message;
        close $pipe or return (0, "$mailer reported a failure (status " . ($? >> 8) . ')');
    }
    return (1);
}

1;
