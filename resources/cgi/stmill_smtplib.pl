# Storemill order scripts: mail delivery over SMTP, for servers without a
# sendmail program (Windows). On such servers this file is installed under the
# mail library's name, so it offers the same send_mail() as that library.
# The generator installs this library under a fixed file name, not a module path.
package Stmill::Mail;    ## no critic (Modules::RequireFilenameMatchesPackage)

use strict;
use warnings;
use IO::Socket::INET;

sub smtp_reply {
    my ($socket) = @_;
    my ($code, $text) = (0, '');
    while (defined(my $line = <$socket>)) {
        $text .= $line;
        if ($line =~ /\A(\d{3})([ -])/) {
            $code = $1;
            last if $2 eq ' ';
        } else {
            last;
        }
    }
    return ($code, $text);
}

sub smtp_command {
    my ($socket, $command, $expect) = @_;
    print {$socket} "$command\r\n" if defined $command;
    my ($code, $text) = smtp_reply($socket);
    return $code =~ $expect ? (1) : (0, ($command // 'greeting') . " answered: $text");
}

# send_mail(server => host, port => number, to =>, from =>, subject =>, body =>,
# reply_to =>). Returns (1) on success, (0, reason) otherwise.
sub send_mail {
    my (%args) = @_;
    my $server = defined $args{server} && length $args{server} ? $args{server} : 'localhost';
    my $port = defined $args{port} && $args{port} =~ /\A\d+\z/ ? $args{port} : 25;
    my $to = Stmill::CGI::mail_header_value($args{to});
    return (0, 'the order address is not a valid e-mail address')
      unless Stmill::CGI::valid_mail_address($to);
    my $from = Stmill::CGI::mail_header_value($args{from});
    my $envelope_from = Stmill::CGI::valid_mail_address($from) ? $from : '';
    my $socket = IO::Socket::INET->new(PeerAddr => $server, PeerPort => $port, Proto => 'tcp',
        Timeout => 30) or return (0, "cannot reach the mail server $server:$port");
    binmode $socket;
    my $message = Stmill::CGI::compose_mail(%args, to => $to);
    $message =~ s/\n/\r\n/g;
    $message =~ s/^\./../mg;    # dot-stuffing
    my @steps = (
        [undef, qr/\A220\z/],
        ['HELO localhost', qr/\A250\z/],
        ["MAIL FROM:<$envelope_from>", qr/\A250\z/],
        ["RCPT TO:<$to>", qr/\A25[01]\z/],
        ['DATA', qr/\A354\z/],
    );
    for my $step (@steps) {
        my ($ok, $why) = smtp_command($socket, @$step);
        return (0, $why) unless $ok;
    }
    print {$socket} $message;
    print {$socket} "\r\n" unless $message =~ /\r\n\z/;
    my ($ok, $why) = smtp_command($socket, '.', qr/\A250\z/);
    smtp_command($socket, 'QUIT', qr/\A221\z/);
    close $socket;
    return $ok ? (1) : (0, $why);
}

1;
