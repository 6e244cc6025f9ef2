#!/usr/bin/env bash
# One rule of layering.sh on a small source tree: the case adds one file (or one link) to a tree
# that passes, and the check must pass or refuse it, naming the offending file and include.
#   layering_cases.sh LAYERING_SH CASE
set -u
check="${1:?layering.sh}"
case_name="${2:?case}"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

mk() { mkdir -p "$(dirname "$tree/$1")"; printf '%s\n' "${@:2}" > "$tree/$1"; }

# A tree that follows every rule.
mk src/engine/connection.h '#pragma once' '#include <sqlite3.h>'
mk src/platform/core/Currency.h '#pragma once' '#include <QString>'
mk src/platform/edoc/Componente.h '#pragma once' '#include "platform/core/Currency.h"'
mk src/frame/U_KALVO.h '#pragma once' '#include "platform/core/Currency.h"'
mk src/frame/CMakeLists.txt 'kalvo_library(kalvo_frame_core PUBLIC_LIBS kalvo_platform_core)'
mk src/plugin/LibraryMain.cpp '#include "invoices/InvoiceScreens.h"' '#include "payables/PayableScreens.h"'
mk src/invoices/InvoiceScreens.h '#pragma once'
mk src/invoices/U_NotasEntradaDetalhe.cpp '#include "frame/U_KALVO.h"' '#include "invoice_items/U_NotasEntradaDetalheItem.h"' \
   '#include "fiscal_documents/api/IImplementsEdoc.h"'
mk src/invoices/CMakeLists.txt 'kalvo_library(kalvo_invoices PUBLIC_LIBS kalvo_invoice_items kalvo_frame_core)'
mk src/invoice_items/U_NotasEntradaDetalheItem.h '#pragma once' '#include "frame/U_KALVO.h"'
mk src/payables/PayableScreens.h '#pragma once'
mk src/payables/U_Titulo_Pagar_Detalhe.cpp '#include "payment_instructions/U_Banco.h"'
mk src/payables/CMakeLists.txt 'kalvo_library(kalvo_payables PUBLIC_LIBS kalvo_payment_instructions)'
mk src/payment_instructions/U_Banco.h '#pragma once' '#include "frame/U_KALVO.h"'
mk src/fiscal_documents/api/IImplementsEdoc.h '#pragma once' '#include <QStringList>' '#include "fiscal_documents/api/Registros.h"'
mk src/fiscal_documents/api/Registros.h '#pragma once' '#include "platform/core/Currency.h"'
mk src/fiscal_documents/service/ManagerClient.h '#pragma once' '#include "fiscal_documents/api/Registros.h"'
mk src/fiscal_documents/U_eDoc.h '#pragma once' '#include "fiscal_documents/service/ManagerClient.h"' \
   '#include "bank_slips/api/GeracaoBoletos.h"'
mk src/fiscal_components/U_eDoc_Nativo.h '#pragma once' '#include "fiscal_documents/U_eDoc.h"'
mk src/fiscal_dialogs/U_CartaCorrecaoEletronica.cpp '#include "fiscal_documents/service/ManagerClient.h"'
mk src/fiscal_dialogs/CMakeLists.txt 'kalvo_library(kalvo_fiscal_dialogs PUBLIC_LIBS kalvo_fiscal_documents_service)'
mk src/bank_slips/api/GeracaoBoletos.h '#pragma once' '#include "fiscal_documents/api/Registros.h"'
mk src/bank_slips/U_EdocImpressaoBoleto.cpp '#include "fiscal_documents/api/IImplementsEdoc.h"'
mk erpdb/routines.cpp '#include "engine/registry.h"'

expect=pass        # or: fail FILE:LINE: INCLUDE (what the refusal must name)
case "$case_name" in
    TreeThatFollowsTheTablePasses) ;;
    StrayIncludeBetweenSystemFoldersIsRefused)
        mk src/payables/U_Titulo_Pagar.cpp '#include "frame/U_KALVO.h"' '#include "invoices/U_NotasEntrada.h"'
        expect='src/payables/U_Titulo_Pagar.cpp:2: invoices/U_NotasEntrada.h' ;;
    OwnedFolderIncludingItsOwnerIsRefused)
        mk src/invoice_items/U_MotorImposto.cpp '#include "invoices/U_NotasEntradaDetalhe.h"'
        expect='src/invoice_items/U_MotorImposto.cpp:1: invoices/U_NotasEntradaDetalhe.h' ;;
    NonApiHeaderOfAReachedFolderIsRefused)
        mk src/bank_slips/U_PlugBoleto.cpp '#include "fiscal_documents/U_eDoc.h"'
        expect='src/bank_slips/U_PlugBoleto.cpp:1: fiscal_documents/U_eDoc.h' ;;
    ApiHeaderOfAFolderOutsideTheReachIsRefused)
        mk src/invoice_items/U_RegrasTributarias.cpp '#include "fiscal_documents/api/IImplementsEdoc.h"'
        expect='src/invoice_items/U_RegrasTributarias.cpp:1: fiscal_documents/api/IImplementsEdoc.h' ;;
    ServiceLayerOutsideItsReachIsRefused)
        mk src/trip_monitoring/U_IntegracaoMonitoramentoViagens.cpp '#include "fiscal_documents/service/ManagerClient.h"'
        expect='src/trip_monitoring/U_IntegracaoMonitoramentoViagens.cpp:1: fiscal_documents/service/ManagerClient.h' ;;
    ApiHeaderIncludingScreenCodeIsRefused)
        mk src/integrations/api/Checkout.h '#pragma once' '#include "frame/C_Form5.h"'
        expect='src/integrations/api/Checkout.h:2: frame/C_Form5.h' ;;
    ApiHeaderIncludingItsFoldersScreenIsRefused)
        mk src/fiscal_dialogs/api/Cancelamento.h '#pragma once' '#include "fiscal_dialogs/U_CancelamentoNFe.h"'
        expect='src/fiscal_dialogs/api/Cancelamento.h:2: fiscal_dialogs/U_CancelamentoNFe.h' ;;
    ServiceLayerIncludingAScreenOfItsFolderIsRefused)
        mk src/fiscal_documents/service/Leitores.cpp '#include "fiscal_documents/U_eDoc.h"'
        expect='src/fiscal_documents/service/Leitores.cpp:1: fiscal_documents/U_eDoc.h' ;;
    FrameIncludingASystemFolderIsRefused)
        mk src/frame/U_Notify.cpp '#include "payables/U_Titulo_Pagar.h"'
        expect='src/frame/U_Notify.cpp:1: payables/U_Titulo_Pagar.h' ;;
    FrameLinkingASystemLibraryIsRefused)
        mk src/frame/CMakeLists.txt 'kalvo_library(kalvo_frame_core PUBLIC_LIBS kalvo_invoices)'
        expect='src/frame/CMakeLists.txt:1: kalvo_library(kalvo_frame_core PUBLIC_LIBS kalvo_invoices)' ;;
    DialogsLinkingTheManagerScreensIsRefused)
        mk src/fiscal_dialogs/CMakeLists.txt 'kalvo_library(kalvo_fiscal_dialogs' '  PUBLIC_LIBS kalvo_fiscal_documents_service kalvo_fiscal_documents)'
        expect='src/fiscal_dialogs/CMakeLists.txt:2: kalvo_fiscal_documents' ;;
    SystemLibraryLinkingBeyondTheTableIsRefused)
        mk src/bank_slips/CMakeLists.txt 'kalvo_library(kalvo_bank_slips PUBLIC_LIBS kalvo_payables)'
        expect='src/bank_slips/CMakeLists.txt:1: kalvo_payables' ;;
    PlatformIncludingTheFrameIsRefused)
        mk src/platform/edoc/Assinatura.cpp '#include "frame/U_KALVO.h"'
        expect='src/platform/edoc/Assinatura.cpp:1: frame/U_KALVO.h' ;;
    EngineIncludingThePlatformIsRefused)
        mk src/engine/session.cpp '#include "platform/core/Currency.h"'
        expect='src/engine/session.cpp:1: platform/core/Currency.h' ;;
    EngineIncludingQtWidgetsIsRefused)
        mk src/engine/error.cpp '#include <QWidget>'
        expect='src/engine/error.cpp:1: QWidget' ;;
    SystemFolderIncludingThePluginIsRefused)
        mk src/payment_instructions/U_TipoCodBar.cpp '#include "plugin/LibraryMain.h"'
        expect='src/payment_instructions/U_TipoCodBar.cpp:1: plugin/LibraryMain.h' ;;
    LibraryIncludingASimulatorIsRefused)
        mk src/integrations/Webhooks.cpp '#include "tools/edoc_manager_sim/ManagerSimulator.h"'
        expect='src/integrations/Webhooks.cpp:1: tools/edoc_manager_sim/ManagerSimulator.h' ;;
    IncludeClimbingOutOfItsFolderIsRefused)
        mk src/invoice_items/U_CustoItemNota.cpp '#include "../invoices/U_NotasEntrada.h"'
        expect='src/invoice_items/U_CustoItemNota.cpp:1: ../invoices/U_NotasEntrada.h' ;;
    ErpdbIncludingAScreenIsRefused)
        mk erpdb/demo.cpp '#include "platform/ui/Form.h"'
        expect='erpdb/demo.cpp:1: platform/ui/Form.h' ;;
    FolderMissingFromTheTableIsRefused)
        mk src/fiscal_reports/U_Relatorio.cpp '#include "frame/U_KALVO.h"'
        expect='src/fiscal_reports' ;;
    *) echo "unknown case $case_name"; exit 2 ;;
esac

out=$(bash "$check" "$tree" 2>&1)
rc=$?
if [ "$expect" = pass ]; then
    [ $rc -eq 0 ] && exit 0
    printf 'expected the tree to pass, the check said (exit %s):\n%s\n' "$rc" "$out"
    exit 1
fi
if [ $rc -eq 0 ]; then
    printf 'expected a refusal naming "%s", the check passed:\n%s\n' "$expect" "$out"
    exit 1
fi
if ! grep -qF -- "$expect" <<< "$out"; then
    printf 'the refusal does not name "%s":\n%s\n' "$expect" "$out"
    exit 1
fi
# Only the added file is refused: the rest of the tree follows the rules.
if [ "$(grep -c ':$' <<< "$out")" -ne 1 ]; then
    printf 'more than the added file was refused:\n%s\n' "$out"
    exit 1
fi
exit 0
