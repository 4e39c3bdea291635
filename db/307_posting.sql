-- Posting a document and taking it back (hanging it again or deleting it).

-- Why a document's warehouse refuses a posting, or null when it can post.
create or replace function udf_WarehouseRefusal(p_DepartmentID varchar)
returns text
language sql
stable
as $$
    select case when not exists (select 1 from Department where Department_ID = p_DepartmentID)
                then '单据的仓库不存在，无法结算！'
                when exists (select 1 from Department where Department_ID = p_DepartmentID and Is_Deleted)
                then '单据的仓库已作废，无法结算！' end
$$;

-- What a document's lines hold that a posting may refuse, read in one pass.
create or replace function udf_LineFacts(p_OperateMstID varchar,
                                         out Any_Line boolean, out Unknown_Material boolean,
                                         out Invalid boolean, out Invalid_Rebate boolean, out Zero_Qty boolean,
                                         out Not_Positive boolean, out No_Price boolean,
                                         out Negative_Price boolean, out Bad_Rebate boolean)
language sql
stable
as $$
    select count(*) > 0,
           coalesce(bool_or(m.Material_ID is null), false),
           coalesce(bool_or('NaN' in (d.Qty, d.Price, d.Amount)), false),
           coalesce(bool_or(d.Rebate = 'NaN'), false),
           coalesce(bool_or(coalesce(d.Qty, 0) = 0), false),
           coalesce(bool_or(coalesce(d.Qty, 0) <= 0), false),
           coalesce(bool_or(d.Price is null), false),
           coalesce(bool_or(d.Price < 0), false),
           coalesce(bool_or(d.Rebate < 0 or d.Rebate > 100), false)
      from OperateDtl d
      left join Material m on m.Material_ID = d.Material_ID
     where d.OperateMst_ID = p_OperateMstID
$$;

-- Why a document cannot be posted, or null when it can. The header is locked by the caller.
-- The warehouse, the partner and the lines are each read once; the refusals keep their order.
create or replace function udf_PostingRefusal(h OperateMst)
returns text
language plpgsql
stable
as $$
declare
    v_partner Customer%rowtype;
    v_refusal text;
    l         record;
begin
    if h.OperateMst_ID is null then
        return '单据不存在，无法结算！';
    end if;
    if h.Is_Hung = false then
        return '操作失败，此单据已结算！';
    end if;
    if coalesce(h.Code_Type, '') not in ('GS', 'XF', 'RK', 'CK', 'PD') then
        return '单据编号不正确，无法结算！';
    end if;
    if h.Store_Dir is distinct from (case when h.Code_Type in ('XF', 'CK') then -1 else 1 end) then
        return '单据的库存方向不正确，无法结算！';
    end if;
    if h.Operate_Date is null then
        return '单据日期不允许为空！';
    end if;
    v_refusal := udf_WarehouseRefusal(h.Department_ID);
    if v_refusal is not null then
        return v_refusal;
    end if;
    if h.Code_Type in ('GS', 'XF') then
        if coalesce(h.Customer_ID, '') = '' then
            return '单据的往来单位不允许为空！';
        end if;
        select * into v_partner from Customer where Customer_ID = h.Customer_ID;
        if not found then
            return '单据的往来单位不存在，无法结算！';
        end if;
        if v_partner.Customer_Type is distinct from (case when h.Code_Type = 'GS' then '供应商' else '客户' end)::citext then
            return '单据的往来单位类别不正确，无法结算！';
        end if;
        if h.Discount is null or h.Discount = 'NaN' or h.Discount < 0 or h.Discount > 100 then
            return '折扣值必须在0与100之间！';
        end if;
    end if;
    l := udf_LineFacts(h.OperateMst_ID);
    if not l.Any_Line
       and not (h.Code_Type = 'PD' and exists (select 1 from CheckDtl where OperateMst_ID = h.OperateMst_ID)) then
        return '单据没有明细，无法结算！';
    end if;
    if l.Unknown_Material then
        return '单据中有不存在的商品，无法结算！';
    end if;
    if l.Invalid or l.Invalid_Rebate then
        return '单据中有无效的数值，无法结算！';
    end if;
    if l.Zero_Qty then
        return '数量不能等于零！';
    end if;
    if h.Code_Type = 'GS' and l.No_Price then
        -- a received line's price is its cost: without one the goods would come in at nothing
        return '价格不能为空！';
    end if;
    if l.Negative_Price then
        return '价格不能小于零！';
    end if;
    if l.Bad_Rebate then
        return '折扣必须在0与100之间！';
    end if;
    return null;
end
$$;

-- Posts a hung document to stock; its trade amount then counts in the partner's balance.
-- Runs in the caller's transaction after the header and lines are written. A check sheet's
-- lines are made again from its counted lines first (usp_CreateCheckDetail, 570_check.sql).
create or replace function usp_BaseOperate(p_OperateMstID varchar)
returns table (Status text)
language plpgsql
as $$
declare
    h OperateMst%rowtype;
    v_refusal text;
begin
    select * into h from OperateMst where OperateMst_ID = p_OperateMstID for update;
    v_refusal := udf_PostingRefusal(h);
    if v_refusal is null and h.Code_Type = 'PD' then
        -- a check sheet is always posted with its differences taken under the stock rows' locks
        select nullif(c.Status, '') into v_refusal from usp_CreateCheckDetail(p_OperateMstID) c;
    end if;
    if v_refusal is not null then
        return query select v_refusal;
        return;
    end if;
    perform udf_SetDocumentGate(true);
    perform udf_BookStock(p_OperateMstID);
    update OperateMst set Is_Hung = false where OperateMst_ID = p_OperateMstID;
    perform udf_SetDocumentGate(false);
    return query select ''::text;
end
$$;

-- Why a posted document cannot be taken back (hung again or deleted), or null when it can.
-- With the option Is_CancelinOrder, a partner's documents are taken back newest first.
create or replace function udf_CancelRefusal(h OperateMst)
returns text
language plpgsql
stable
as $$
begin
    if h.OperateMst_ID is null then
        return '单据不存在！';
    end if;
    if coalesce(h.Code_Type, '') not in ('GS', 'XF', 'RK', 'CK', 'PD') then
        return '调拨单不能取消结算！';
    end if;
    if h.Is_Hung = false and h.Customer_ID is not null
       and exists (select 1 from Options where Is_CancelinOrder)
       and (exists (select 1 from OperateMst m
                     where m.Customer_ID = h.Customer_ID and m.Is_Hung = false
                       and m.Code_Type in ('GS', 'XF') and m.Flow_No > h.Flow_No)
            or exists (select 1 from Pay y
                        where y.Customer_ID = h.Customer_ID and y.Create_Time > h.Create_Time)) then
        return '请按业务发生的顺序取消单据！';
    end if;
    return null;
end
$$;

-- Takes a document back: hangs a posted one again (p_Delete false) or deletes one with its
-- lines (p_Delete true). Either way a posted document's movements leave the stock rows'
-- histories first. Returns the refusal, or an empty text.
create or replace function udf_TakeBack(p_OperateMstID varchar, p_Delete boolean)
returns text
language plpgsql
as $$
declare
    h OperateMst%rowtype;
    v_refusal text;
begin
    select * into h from OperateMst where OperateMst_ID = p_OperateMstID for update;
    v_refusal := udf_CancelRefusal(h);
    if v_refusal is null and not p_Delete and h.Is_Hung is distinct from false then
        v_refusal := '此单据尚未结算，无需挂起！';
    elsif v_refusal is null and not p_Delete and h.Code_Type = 'PD' then
        v_refusal := '盘点单不能挂起！';
    end if;
    if v_refusal is not null then
        return v_refusal;
    end if;
    perform udf_SetDocumentGate(true);
    if h.Is_Hung = false then
        perform udf_UnbookStock(p_OperateMstID);
    end if;
    if p_Delete then
        delete from OperateDtl where OperateMst_ID = p_OperateMstID;
        delete from CheckDtl where OperateMst_ID = p_OperateMstID;
        delete from OperateMst where OperateMst_ID = p_OperateMstID;
    else
        update OperateDtl set Cost_Price = null, Post_No = null where OperateMst_ID = p_OperateMstID;
        update OperateMst set Is_Hung = true where OperateMst_ID = p_OperateMstID;
    end if;
    perform udf_SetDocumentGate(false);
    return '';
end
$$;

-- Makes a posted document hung again: its movements leave the stock rows' histories.
create or replace function usp_HangOperate(p_OperateMstID varchar)
returns table (Status text)
language sql
as $$
    select udf_TakeBack(p_OperateMstID, false)
$$;

-- Deletes a document with its lines; a posted one leaves the stock rows' histories first.
create or replace function usp_DeleteOperate(p_OperateMstID varchar)
returns table (Status text)
language sql
as $$
    select udf_TakeBack(p_OperateMstID, true)
$$;
